#pragma once
// One loaded lookup table: its codes (as key texts) with their names, sorted by key text so that
// a code's name is found by bisection. Rows with a NULL code are left out.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "model/template_item.h"

namespace ts {

class TLookupTableValue {
public:
    explicit TLookupTableValue(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

class TLookupTableCache {
public:
    // Reads the item's lookup table with one query; "Не найден справочник: %s" when the database
    // has no such table, other errors unchanged.
    void Load(ITavraDb& db, const TTemplateItem& item);

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Key(int i) const { return entries_[static_cast<std::size_t>(i)].key; }
    const TLookupTableValue& Value(int i) const { return *entries_[static_cast<std::size_t>(i)].value; }

    // The name of the first entry with this key; "< пусто >" for the NULL token; else "[ key ]".
    // Valid until the next call or Load.
    const std::string& NameOfCode(const std::string& key) const;

private:
    struct Entry {
        std::string key;
        std::string order;  // collation key of key
        std::unique_ptr<TLookupTableValue> value;
    };
    std::vector<Entry> entries_;
    // Rows of a search repeat their codes: answers are kept, as many as unknown codes allow.
    mutable std::unordered_map<std::string, std::string> names_;
};

// The lookup tables of one search window, loaded on first use and shared by items that name
// the same table and columns (keys compared without regard to case).
class TLookupCache {
public:
    // Loads on first use; a failed load caches nothing, so the next call tries again.
    TLookupTableCache& GetTable(ITavraDb& db, const TTemplateItem& item);
    static std::string CacheKey(const TTemplateItem& item);

private:
    std::vector<std::pair<std::string, std::unique_ptr<TLookupTableCache>>> tables_;
};

}  // namespace ts
