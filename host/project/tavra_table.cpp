/*
 * Answers a table's questions from the project of the session generation the table was made with:
 * its field definitions by name, and cursors over one SELECT on it.
 */
#include "host/project/tavra_table.h"

#include "host/project/tavra_cursor.h"

namespace tavra {
namespace {

// Empty text counts as blank too, so an empty or all-whitespace condition adds no WHERE.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::vector<ts::TavraFieldDef> TTavraTable::Fields() {
    return session_->ProjectOf(generation_).TableFields(name_);
}

ts::ComPtr<ts::ITavraCursor> TTavraTable::Select(const std::string& fieldList,
                                                 const std::string& condition,
                                                 const std::vector<ts::TVariant>& params) {
    // The alias t lets field lists and conditions qualify columns as t."F".
    std::string sql = "SELECT " + fieldList + " FROM " + QuoteIdentifier(name_) + " t";
    if (!IsBlank(condition)) sql += " WHERE " + condition;
    auto statement = session_->ProjectOf(generation_).PrepareQuery(sql, params);
    return ts::MakeCom<TTavraCursor>(session_, generation_, std::move(statement));
}

}  // namespace tavra
