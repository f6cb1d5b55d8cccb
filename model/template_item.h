#pragma once
// One field of a search template: its caption, an optional lookup table, and whether it is a
// search criterion or only shows a value in the results.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace ts {

// Process-wide source of item ids. Never stored or reset: ids are unique within one run only.
inline std::int32_t NextItemId = 0;

class TTemplateItem {
public:
    // Takes the next id.
    TTemplateItem();
    TTemplateItem(const TTemplateItem&) = delete;
    TTemplateItem& operator=(const TTemplateItem&) = delete;

    std::int32_t Id;
    std::string Name;
    std::string LookupTable;
    std::string LookupCodeField;
    std::string LookupNameField;
    bool Searchable = true;

    bool HasLookup() const { return !LookupTable.empty(); }

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    static std::unique_ptr<TTemplateItem> Read(TStream& stream);
};

// 'CITY.DB' -> 'CITY': lookup tables of old projects were stored with the file extension.
std::string StripDbExtension(const std::string& tableName);

}  // namespace ts
