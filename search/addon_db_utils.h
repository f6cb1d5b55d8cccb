#pragma once
// The database metadata that the administration dialogs offer in their lists: a layer's
// semantic tables, the tables that may serve as lookup tables, and a table's columns.

#include <string>
#include <vector>

#include "search/addon_context.h"

namespace ts {

// The host's application object, through the add-on manager.
ComPtr<ITavraApplication> GetApplication(const TAddOnContext& addOn);

// One semantic table of a layer as a list offers it.
struct TLayerTable {
    std::string ID;       // the semantic table's ID (what a usage link stores)
    std::string Name;     // the table's name in the database, for listing its columns
    std::string Caption;  // what the user sees
};

// The semantic tables of a layer, in the host's order.
class TLayerTableList {
public:
    // Host failures pass on.
    static TLayerTableList Create(const TAddOnContext& addOn, const std::string& layerId);

    int Count() const { return static_cast<int>(tables_.size()); }
    const TLayerTable& Items(int index) const { return tables_.at(static_cast<std::size_t>(index)); }
    auto begin() const { return tables_.begin(); }
    auto end() const { return tables_.end(); }

private:
    std::vector<TLayerTable> tables_;
};

// Appends the names of the tables that may serve as lookup tables: the database's tables (the
// host's own "TAVRA_" tables only with includeSystem), then the names of its second table list
// that dest does not hold yet (letter case ignored). Host failures pass on.
void ListLookupTables(const TAddOnContext& addOn, bool includeSystem,
                      std::vector<std::string>& dest);

// The host's column type codes that the editors offer.
inline const std::vector<int> kEditorFieldTypes = {0,  10, 11, 13, 20, 21, 22, 23,
                                                   30, 31, 32, 40, 41, 42, 50, 51};

// The columns of a table as a column list offers them, and the hint that goes with them.
struct TTableFields {
    enum TOutcome {
        Listed,      // Names holds the accepted columns
        NotFound,    // no open database or no such table: the lists stay as they were
        HostFailed,  // a host call failed: the lists are to be emptied
    };
    TOutcome Outcome = Listed;
    std::vector<std::string> Names;
    int Total = 0;     // the table's number of columns
    std::string Hint;  // "Всего: %d из %d" or the error text
};

// Never raises: a host failure becomes HostFailed with its message in the hint. An empty list of
// type codes accepts every column.
TTableFields ListTableFields(const TAddOnContext& addOn, const std::string& tableName,
                             const std::vector<int>& acceptedTypes);

}  // namespace ts
