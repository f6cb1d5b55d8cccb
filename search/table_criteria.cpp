/*
 * Gathers one table's field criteria and turns them into that table's query condition and column
 * list.
 */
#include "search/table_criteria.h"

#include <algorithm>

#include "platform/errors.h"
#include "search/item_links.h"

namespace ts {

// The assert runs before table_ is dereferenced for its ID and kind.
TTableCriteria::TTableCriteria(ComPtr<ITavraSemTable> table) : table_(std::move(table)) {
    TS_ASSERT(table_ != nullptr, "TemplateSearch");
    tableId_ = table_->ID();
    kind_ = table_->Kind();
}

bool TTableCriteria::HasValues() const {
    for (const auto& f : fields_)
        if (!f->Values.empty()) return true;
    return false;
}

// Fields with an empty condition are skipped, so no stray " AND " appears; with no such fields the
// result is empty.
std::string TTableCriteria::Condition() const {
    std::string condition;
    for (const auto& f : fields_) {
        const std::string c = f->Condition();
        if (c.empty()) continue;
        if (!condition.empty()) condition += " AND ";
        condition += c;
    }
    return condition;
}

std::string TTableCriteria::FieldList(const TSearchTemplate& t, const TTemplateUsage& usage) const {
    return FieldList(ItemLinks(t, usage));
}

// Starts from "ID " and appends ", t." plus the quoted field for each non-null link to this table,
// each field once: links to A, B, A give "ID , t.A, t.B" (as QuoteColumn quotes them).
std::string TTableCriteria::FieldList(const std::vector<const TTemplateFieldLink*>& itemLinks) const {
    std::string list = "ID ";
    std::vector<std::string> added;
    for (const TTemplateFieldLink* link : itemLinks) {
        if (!link || link->LinkTable != tableId_) continue;
        if (std::find(added.begin(), added.end(), link->LinkField) != added.end()) continue;
        added.push_back(link->LinkField);
        list += ", t." + QuoteColumn(link->LinkField);
    }
    return list;
}

}  // namespace ts
