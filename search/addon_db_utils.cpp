/*
 * Reads database metadata through the add-on context. A layer's semantic tables come from the
 * framework's database interface, where every result code goes through CheckResult so a failure
 * raises. Lookup table names and a table's columns come from the host's automation model. Only
 * ListTableFields catches failures and reports them in its result; the other functions let them
 * pass on.
 */
#include "search/addon_db_utils.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/locale_rules.h"

namespace ts {
namespace {

constexpr char kSystemTablePrefix[] = "TAVRA_";

bool IsSystemTable(const std::string& name) {
    // sizeof counts the terminating zero, hence the minus one.
    constexpr std::size_t n = sizeof kSystemTablePrefix - 1;
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kSystemTablePrefix[i]) return false;
    return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ComPtr<ITavraApplication> GetApplication(const TAddOnContext& addOn) {
    return addOn.Application();
}

TLayerTableList TLayerTableList::Create(const TAddOnContext& addOn, const std::string& layerId) {
    TLayerTableList list;
    IGvGISDatabase& db = addOn.GISDatabase();
    ComPtr<IGvIDsList> ids;
    addOn.CheckResult(db.GetLayerTables(TGvId::From(layerId), ids.Put()));
    // A success code with no list means the layer has no tables, and the list comes back empty.
    if (!ids) return list;
    std::int32_t count = 0;
    addOn.CheckResult(ids->GetCount(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TGvShortName item;
        addOn.CheckResult(ids->GetItem(i, item));
        TGvId id;
        // The ID is built from the item's raw bytes, not from converted text; only the stored
        // strings are converted to UTF-8.
        id.AssignBytes(item.Bytes());
        TGvTableInfo info;
        addOn.CheckResult(db.GetTableInfo(id, info));
        list.tables_.push_back({id.Str(), info.TableName.Str(), info.Caption.Str()});
    }
    return list;
}

void ListLookupTables(const TAddOnContext& addOn, bool includeSystem,
                      std::vector<std::string>& dest) {
    const ComPtr<ITavraDb> db = GetApplication(addOn)->ActiveDb();
    // Without an open database there is nothing to offer.
    if (!db) return;
    const ComPtr<ITavraTables> tables = db->Tables();
    const int count = tables->Count();
    for (int i = 0; i < count; ++i) {
        std::string name = tables->ItemAt(i)->Name();
        // The system-table filter applies to this first list only; names from TableList below are
        // added whatever their prefix.
        if (includeSystem || !IsSystemTable(name)) dest.push_back(std::move(name));
    }
    for (std::string& name : db->TableList()) {
        // The duplicate check covers all of dest, including names the caller put there before the
        // call and names added earlier in this loop; letter case is ignored.
        const bool held = std::any_of(dest.begin(), dest.end(),
                                      [&](const std::string& d) { return SameText(d, name); });
        if (!held) dest.push_back(std::move(name));
    }
}

TTableFields ListTableFields(const TAddOnContext& addOn, const std::string& tableName,
                             const std::vector<int>& acceptedTypes) {
    TTableFields result;
    try {
        const ComPtr<ITavraDb> db = GetApplication(addOn)->ActiveDb();
        // No open database leaves tables null, which is reported the same way as a missing table.
        const ComPtr<ITavraTables> tables = db ? db->Tables() : nullptr;
        if (!tables || !tables->Exists(tableName)) {
            result.Outcome = TTableFields::NotFound;
            result.Hint = "Ошибка: Не найдена таблица " + Quoted(tableName);
            return result;
        }
        const std::vector<TavraFieldDef> fields = tables->Item(tableName)->Fields();
        for (const TavraFieldDef& f : fields) {
            const bool accepted =
                acceptedTypes.empty() || std::find(acceptedTypes.begin(), acceptedTypes.end(),
                                                   f.DataType) != acceptedTypes.end();
            if (accepted) result.Names.push_back(f.Name);
        }
        result.Total = static_cast<int>(fields.size());
        // Total counts every column and Names only the accepted ones, so 3 accepted of 10 gives
        // "Всего: 3 из 10".
        result.Hint = "Всего: " + std::to_string(result.Names.size()) + " из " +
                      std::to_string(result.Total);
    } catch (const std::exception& e) {
        // The reset drops names gathered before the failure, so HostFailed comes with no names and
        // Total 0.
        result = TTableFields{};
        result.Outcome = TTableFields::HostFailed;
        result.Hint = "Ошибка(" + Quoted(tableName) + "): " + e.what();
    }
    return result;
}

}  // namespace ts
