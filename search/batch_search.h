#pragma once
// A template's search without its window: values given as FIELD=VALUE texts follow the search
// window's rules, every usage of the template on the current map is searched, and the result is
// sorted by the first searchable column as the window sorts it.

#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "model/template_search_data.h"
#include "search/lookup_table_cache.h"
#include "search/map_object_link_list.h"
#include "search/value_list.h"

namespace ts {

// One table query as it would run: the usage's layer, the semantic table, and the SQL pieces.
struct TTableQuery {
    std::string LayerId;
    std::string TableId;
    std::string FieldList;
    std::string Condition;
};

class TBatchSearch {
public:
    // Raises an error naming the templates there are when none has this name.
    TBatchSearch(ComPtr<ITavraApplication> app, const TTemplateSearchData& data,
                 const std::string& templateName);

    const TSearchTemplate& Template() const { return template_; }

    // An edit-box value as typed ("< пусто >" asks for NULL); for a lookup field the value names
    // an entry of its lookup table (ignoring case) and all that entry's codes are searched. A
    // field given several times searches for any of its values.
    void SetValue(const std::string& field, const std::string& value);

    // The queries that Run would send, in their order, without running them.
    std::vector<TTableQuery> Explain();
    void Run(TMapObjectLinkList& results);
    // The number of objects Run would list, without making their display texts or sorting them.
    int Count();

    std::vector<std::string> Captions() const;

    // One line for each usage of the template that no search can reach because its layer is
    // not in the project at all; usages of another map's layers are left out without a word,
    // as in the window.
    std::vector<std::string> SkippedUsages();

private:
    std::vector<TTemplateUsage*> Usages();
    ComPtr<ITavraDb> Database();

    ComPtr<ITavraApplication> app_;
    const TTemplateSearchData& data_;
    const TSearchTemplate& template_;
    TValueLists values_;
    TLookupCache lookupCache_;
};

}  // namespace ts
