#pragma once
// The criteria of one template usage: one table criteria per bound semantic table (a table of
// kind 0 first), built from the values entered for the template, and the search that runs one
// query per table and combines the rows by object ID.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "model/search_template.h"
#include "model/template_usage.h"
#include "search/lookup_table_cache.h"
#include "search/map_object_link_list.h"
#include "search/table_criteria.h"
#include "search/value_list.h"

namespace ts {

class TUsageCriteria {
public:
    // valueLists[i] holds the values of template item i. Errors carry the template's name and
    // the layer ("[map] layer", or "[не задан]") as extra lines.
    TUsageCriteria(ComPtr<ITavraDb> db, const TTemplateUsage& usage, const TSearchTemplate& t,
                   const TValueLists& valueLists, TLookupCache& lookupCache);

    const std::vector<std::unique_ptr<TTableCriteria>>& Tables() const { return tables_; }
    const std::string& LayerId() const { return layerId_; }

    // Adds the objects this usage finds to results (which must be sorted); objects already
    // there keep their rows. Nothing happens when no link is bound to a table.
    void Search(TMapObjectLinkList& results);

    // Off: found objects get empty rows, for a caller that only counts them. Every value read is
    // still checked as making its text would check it, so the search fails where it would.
    void SetDisplayRows(bool on) { displayRows_ = on; }

    // Reads one table's rows into work (sorted by object ID afterwards).
    void ReadTable(const TTableCriteria& table, TMapObjectLinkList& work);

private:
    // An item bound to the table being read.
    struct Column {
        std::size_t item = 0;
        int position = -1;
        // An item with a lookup table; the table is loaded when a row first shows a code.
        const TTemplateItem* lookupItem = nullptr;
        mutable TLookupTableCache* lookup = nullptr;
        // Display texts of recent number and date values, as stored in the list being read:
        // rows repeat codes and counts, whose texts need not be made and stored again.
        struct Recent {
            std::uint16_t type = 0;  // 0: unused
            std::uint64_t bits = 0;
            std::string_view text;
        };
        mutable std::shared_ptr<std::vector<Recent>> recent;
    };
    const TLookupTableCache& LookupOf(const Column& column);
    // The column's remembered text of a number or date value like this one (bits identify the
    // value), or null for a value of another kind.
    static Column::Recent* RecentOf(const Column& c, const TVariant& value, std::uint64_t& bits);
    // Opens the table's query; columns gets the items bound to it, in item order.
    ComPtr<ITavraCursor> OpenQuery(const TTableCriteria& table, std::vector<Column>& columns);
    // The items bound to any table of the usage: the columns its rows fill.
    std::vector<std::size_t> BoundItems() const;
    // Adds the cursor's row to work under objectId.
    void ReadRow(ITavraCursor& cursor, const std::vector<Column>& columns, std::string objectId,
                 TMapObjectLinkList& work);
    void CheckRow(ITavraCursor& cursor, const std::vector<Column>& columns);
    // Reads a later table straight into the accumulator: rows of objects it lacks are skipped
    // (they could neither add values nor keep an object), the others are merged as they come;
    // a table with values then keeps only the objects it found.
    void MergeTable(const TTableCriteria& table, TMapObjectLinkList& accumulator,
                    bool intersect);
    // The rows of a table already read, merged into the accumulator as MergeTable merges them.
    static void MergeRows(const TMapObjectLinkList& work, TMapObjectLinkList& accumulator);
    // Read lists of the tables with values (each sorted): an object is a candidate only when
    // every one of them holds it. Empty: every object is.
    using TNarrowing = std::vector<const TMapObjectLinkList*>;
    static bool KeptByAll(const std::string& objectId, const TNarrowing& narrowing,
                          std::vector<std::size_t>& hints);
    // store: the columns work's rows get room for first (the table's own ones when empty).
    void ReadTable(const TTableCriteria& table, TMapObjectLinkList& work,
                   const TNarrowing& narrowing, const std::vector<std::size_t>& store);
    void Build(const TValueLists& valueLists);
    TTableCriteria& TableFor(const std::string& tableId);
    std::string LayerText();
    void ListLayerObjects(TMapObjectLinkList& accumulator, const TNarrowing& narrowing);

    ComPtr<ITavraDb> db_;
    const TTemplateUsage& usage_;
    const TSearchTemplate& template_;
    TLookupCache& lookupCache_;
    std::string layerId_;
    // The link of each template item, by one rule for conditions, columns and rows.
    std::vector<const TTemplateFieldLink*> itemLinks_;
    std::vector<std::unique_ptr<TTableCriteria>> tables_;
    bool displayRows_ = true;
};

}  // namespace ts
