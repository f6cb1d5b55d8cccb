/*
 * Binds a variant parameter by turning each variant type into one of the statement's typed binds.
 */
#include "host/project/db_statement.h"

#include "host/project/ole_date.h"
#include "platform/errors.h"

namespace tavra {

// Any other variant type is rejected with EError, which names the numeric type.
TDbStatement& TDbStatement::Bind(int index, const ts::TVariant& value) {
    switch (value.Type()) {
        case ts::varEmpty:
        case ts::varNull:
            return BindNull(index);
        case ts::varBoolean:
            return Bind(index, std::int64_t{value.AsBool() ? 1 : 0});
        case ts::varUInt64:
            return Bind(index, static_cast<std::int64_t>(value.AsUInt()));
        case ts::varCurrency:
            // Currency is an integer scaled by 10000: 123450000 binds as the float 12345.0.
            return Bind(index, static_cast<double>(value.AsInt()) / 10000.0);
        case ts::varDate:
            // A date variant is the float day count that OleDateToIsoText turns into text.
            return Bind(index, std::string_view(OleDateToIsoText(value.AsFloat())));
        case ts::varSingle:
        case ts::varDouble:
            return Bind(index, value.AsFloat());
        case ts::varOleStr:
        case ts::varString:
        case ts::varUString:
            return Bind(index, std::string_view(value.AsText()));
        case ts::varByteArray:
            return BindBlob(index, value.AsBytes());
        case ts::varSmallint:
        case ts::varInteger:
        case ts::varShortInt:
        case ts::varByte:
        case ts::varWord:
        case ts::varLongWord:
        case ts::varInt64:
            return Bind(index, value.AsInt());
        default:
            break;
    }
    throw ts::EError("A query parameter of variant type " + std::to_string(value.Type()) +
                     " cannot be passed to the database");
}

// Steps until no row is left, then resets. After a Run every parameter has to be bound again
// before the next one.
void TDbStatement::Run() {
    while (Step()) {
    }
    Reset();
}

}  // namespace tavra
