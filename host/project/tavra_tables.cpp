/*
 * Answers lookups on a list of table names taken once, at the session generation of that moment.
 * Each lookup by index or name first asks the session for that generation's project, then builds a
 * TTavraTable carrying the name as the list spells it.
 */
#include "host/project/tavra_tables.h"

#include "host/project/tavra_table.h"
#include "platform/errors.h"
#include "platform/locale_rules.h"

namespace tavra {

// An exact match wins over a case-folded one: with names "Roads" and "ROADS", asking for "ROADS"
// gives 1, while "roads" gives 0, the first case-folded match.
int TTavraTables::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    const std::string wanted = ts::UpperCase(name);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (ts::UpperCase(names_[i]) == wanted) return static_cast<int>(i);
    return -1;
}

ts::ComPtr<ts::ITavraTable> TTavraTables::ItemAt(int index) {
    if (index < 0 || index >= Count())
        throw ts::EError("Table index " + std::to_string(index) + " is out of range (" +
                         std::to_string(Count()) + " tables)");
    // Its result is unused; called so that any failure the session raises for this generation
    // comes before a table object is made.
    session_->ProjectOf(generation_);
    return ts::MakeCom<TTavraTable>(session_, generation_, names_[static_cast<std::size_t>(index)]);
}

bool TTavraTables::Exists(const std::string& name) {
    session_->ProjectOf(generation_);
    return IndexOf(name) >= 0;
}

ts::ComPtr<ts::ITavraTable> TTavraTables::Item(const std::string& name) {
    session_->ProjectOf(generation_);
    const int index = IndexOf(name);
    if (index < 0) throw ts::EError("The database has no table \"" + name + "\"");
    return ts::MakeCom<TTavraTable>(session_, generation_, names_[static_cast<std::size_t>(index)]);
}

}  // namespace tavra
