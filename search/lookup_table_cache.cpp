/*
 * Loads a lookup table into memory and answers code-to-name questions. TLookupCache keeps one
 * loaded table per table, code-column and name-column triple. Load reads every row, keeps each
 * non-NULL code's key text with its collation key and name, and sorts by collation key so that
 * NameOfCode can bisect. NameOfCode remembers its answers in names_.
 */
#include "search/lookup_table_cache.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"
#include "search/variant_text.h"

namespace ts {
namespace {

// Caps the remembered answers; when the cap is reached the whole memo is emptied and refilled,
// which keeps its memory bounded.
constexpr std::size_t kMostNames = 64 * 1024;

}  // namespace

void TLookupTableCache::Load(ITavraDb& db, const TTemplateItem& item) {
    // Both are cleared so that no answers from an earlier load are reused.
    entries_.clear();
    names_.clear();
    try {
        ComPtr<ITavraCursor> cursor = db.Tables()->Item(item.LookupTable)->Select("*", "", {});
        const int code = cursor->FieldIndex(item.LookupCodeField);
        const int name = cursor->FieldIndex(item.LookupNameField);
        for (; !cursor->Eof(); cursor->Next()) {
            const TVariant value = cursor->Value(code);
            if (value.IsNull()) continue;
            std::string key = KeyText(value);
            std::string order = CollationKey(key);
            entries_.push_back({std::move(key), std::move(order),
                                std::make_unique<TLookupTableValue>(cursor->Text(name))});
        }
    } catch (const std::exception&) {
        // exists starts as true, so if the existence check itself fails, the original error is
        // rethrown instead of the "not found" one.
        bool exists = true;
        try {
            exists = db.Tables()->Exists(item.LookupTable);
        } catch (const std::exception&) {
        }
        // The rows read before the failure are sorted too, so the entries stay ordered for
        // bisection while the error propagates.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.order < b.order; });
        if (!exists) throw EError("Не найден справочник: " + item.LookupTable);
        throw;
    }
    // A stable sort keeps rows with equal collation keys in table order, so lower_bound in
    // NameOfCode finds the first one read.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

const std::string& TLookupTableCache::NameOfCode(const std::string& key) const {
    const auto known = names_.find(key);
    if (known != names_.end()) return known->second;
    const std::string order = CollationKey(key);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), order,
                                     [](const Entry& e, const std::string& o) { return e.order < o; });
    std::string name;
    if (it != entries_.end() && it->order == order)
        name = it->value->Name;
    else
        name = key == kNullToken ? std::string(kEmptyText) : "[ " + key + " ]";
    // Codes missing from the table can be as many as the rows.
    if (names_.size() >= kMostNames) names_.clear();
    return names_.emplace(key, std::move(name)).first->second;
}

std::string TLookupCache::CacheKey(const TTemplateItem& item) {
    return item.LookupTable + "." + item.LookupCodeField + "." + item.LookupNameField;
}

TLookupTableCache& TLookupCache::GetTable(ITavraDb& db, const TTemplateItem& item) {
    const std::string key = CacheKey(item);
    for (auto& [k, table] : tables_)
        if (SameText(k, key)) return *table;
    auto table = std::make_unique<TLookupTableCache>();
    // Load runs before the table joins tables_; if it throws, the new table is destroyed and
    // nothing is cached.
    table->Load(db, item);
    tables_.emplace_back(key, std::move(table));
    return *tables_.back().second;
}

}  // namespace ts
