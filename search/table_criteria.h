#pragma once
// The criteria for one semantic table of a usage's layer: its field criteria, the table's SQL
// condition and the field list of its query.

#include <memory>
#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "model/search_template.h"
#include "model/template_usage.h"
#include "search/field_criteria.h"

namespace ts {

class TTableCriteria {
public:
    explicit TTableCriteria(ComPtr<ITavraSemTable> table);

    const ComPtr<ITavraSemTable>& Table() const { return table_; }
    const std::string& TableId() const { return tableId_; }
    int Kind() const { return kind_; }
    const std::vector<std::unique_ptr<TFieldCriteria>>& Fields() const { return fields_; }
    void AddField(std::unique_ptr<TFieldCriteria> field) { fields_.push_back(std::move(field)); }

    bool HasValues() const;
    // The non-empty field conditions joined by AND; empty when no field has values.
    std::string Condition() const;
    // "ID " then every column of this table bound by the usage, once, in template order.
    std::string FieldList(const TSearchTemplate& t, const TTemplateUsage& usage) const;
    // The same from the links of the template's items, as ItemLinks gives them.
    std::string FieldList(const std::vector<const TTemplateFieldLink*>& itemLinks) const;

private:
    ComPtr<ITavraSemTable> table_;
    std::string tableId_;  // as the host reports it
    int kind_;
    std::vector<std::unique_ptr<TFieldCriteria>> fields_;
};

}  // namespace ts
