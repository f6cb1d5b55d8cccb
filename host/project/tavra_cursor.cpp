/*
 * Serves query rows to add-ons one at a time. The constructor reads each column's name and
 * declared type once and maps the type to a kind. Value then uses that kind to turn stored
 * integers, floats and text into Bool, Currency or Date. The first row is fetched lazily by Start.
 * Each move and each read first asks the session for the project of the cursor's generation,
 * discarding the result, before it touches the statement.
 */
#include "host/project/tavra_cursor.h"

#include <cmath>

#include "host/project/data_type_codes.h"
#include "host/project/ole_date.h"
#include "platform/errors.h"

namespace tavra {
namespace {

// Only a to z are folded to upper case; other bytes must match exactly. "Name" matches "NAME", but
// "é" does not match "É".
bool SameAsciiText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TTavraCursor::TTavraCursor(ts::ComPtr<THostSession> session, std::uint64_t generation,
                           TDbStatement statement)
    : session_(std::move(session)), generation_(generation), statement_(std::move(statement)) {
    // Column names and kinds once per query, so that reading a row allocates only the values.
    const int count = statement_.ColumnCount();
    for (int i = 0; i < count; ++i) {
        names_.push_back(statement_.ColumnName(i));
        const std::string declared = statement_.ColumnDeclaredType(i);
        // An empty declared type, as for an expression column, is treated as untyped without being
        // looked up.
        switch (declared.empty() ? kUntyped : DataTypeOfDeclaredType(declared)) {
            case kBoolean:
                kinds_.push_back(TColumnKind::Boolean);
                break;
            case kCurrency:
                kinds_.push_back(TColumnKind::Currency);
                break;
            // Date, time and date-time columns all read text as Date.
            case kDate:
            case kTime:
            case kDateTime:
                kinds_.push_back(TColumnKind::Date);
                break;
            default:
                kinds_.push_back(TColumnKind::Plain);
                break;
        }
    }
}

// Only the first call steps; later calls return at once.
void TTavraCursor::Start() {
    if (started_) return;
    session_->ProjectOf(generation_);
    started_ = true;
    eof_ = !statement_.Step();
}

bool TTavraCursor::Eof() {
    Start();
    return eof_;
}

// On a fresh cursor, Next first steps to row one through Start and then to row two. At the end it
// does nothing.
void TTavraCursor::Next() {
    Start();
    if (eof_) return;
    session_->ProjectOf(generation_);
    eof_ = !statement_.Step();
}

// When names repeat, the first matching column wins.
int TTavraCursor::FieldIndex(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (SameAsciiText(names_[i], name)) return static_cast<int>(i);
    throw ts::EError("The query has no column \"" + name + "\"");
}

void TTavraCursor::CheckRow(int position) {
    Start();
    session_->ProjectOf(generation_);
    if (eof_) throw ts::EError("The cursor is past its last row");
    if (position < 0 || position >= FieldCount())
        throw ts::EError("Column " + std::to_string(position) + " is out of range (" +
                         std::to_string(FieldCount()) + " columns)");
}

ts::TVariant TTavraCursor::Value(int position) {
    CheckRow(position);
    // CheckRow has already bounded position, so the index is valid.
    const TColumnKind kind = kinds_[static_cast<std::size_t>(position)];
    switch (statement_.ValueType(position)) {
        case TDbValueType::Null:
            return ts::TVariant::Null();
        case TDbValueType::Integer: {
            const std::int64_t v = statement_.Int(position);
            // Any nonzero value is true, so 2 reads as true.
            if (kind == TColumnKind::Boolean) return ts::TVariant::Bool(v != 0);
            // Currency has four decimal places, so a stored 12 becomes 120000.
            if (kind == TColumnKind::Currency) return ts::TVariant::Currency(v * 10000);
            return ts::TVariant::Int(v);
        }
        case TDbValueType::Float: {
            const double v = statement_.Float(position);
            if (kind == TColumnKind::Currency)
                return ts::TVariant::Currency(std::llround(v * 10000.0));
            return ts::TVariant::Float(v);
        }
        case TDbValueType::Text: {
            const std::string_view text = statement_.TextView(position);
            // Text that does not parse as an ISO date falls through and stays Text.
            if (kind == TColumnKind::Date)
                if (const auto date = IsoTextToOleDate(text)) return ts::TVariant::Date(*date);
            return ts::TVariant::Text(std::string(text));
        }
        case TDbValueType::Blob:
            // Blob leaves the switch for the byte copy below it.
            break;
    }
    return ts::TVariant::Bytes(statement_.Blob(position));
}

std::string TTavraCursor::Text(int position) {
    CheckRow(position);
    return statement_.Text(position);
}

}  // namespace tavra
