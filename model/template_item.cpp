/*
 * Stores a template field as four counted texts. The searchable flag has no field of its own and
 * rides on the name as a trailing zero byte. Loading splits that marker off and drops a .DB
 * extension from the lookup table name. Each new item takes its id from the process-wide counter,
 * so loaded items get fresh ids.
 */
#include "model/template_item.h"

#include "model/stream_io.h"

namespace ts {

TTemplateItem::TTemplateItem() : Id(NextItemId) {
    // Wraps around like the original 32-bit counter instead of overflowing.
    NextItemId = static_cast<std::int32_t>(static_cast<std::uint32_t>(NextItemId) + 1u);
}

void TTemplateItem::SaveToStream(TStream& stream) const {
    // A non-searchable field is marked by a 0x00 byte after its name.
    WriteStr(stream, Searchable ? Name : Name + '\0');
    WriteStr(stream, LookupTable);
    WriteStr(stream, LookupCodeField);
    WriteStr(stream, LookupNameField);
}

void TTemplateItem::LoadFromStream(TStream& stream) {
    const std::string name = ReadStr(stream);
    // Everything from the first zero byte on is dropped: a stored 'City' plus a zero byte gives
    // Name 'City' with Searchable false.
    const auto marker = name.find('\0');
    Searchable = marker == std::string::npos;
    Name = Searchable ? name : name.substr(0, marker);
    LookupTable = StripDbExtension(ReadStr(stream));
    LookupCodeField = ReadStr(stream);
    LookupNameField = ReadStr(stream);
}

std::unique_ptr<TTemplateItem> TTemplateItem::Read(TStream& stream) {
    auto item = std::make_unique<TTemplateItem>();
    item->LoadFromStream(stream);
    return item;
}

std::string StripDbExtension(const std::string& tableName) {
    // Only a dot after the last backslash or colon counts, so 'C:\DATA.OLD\CITY' keeps its name.
    const auto dot = tableName.find_last_of(".\\:");
    if (dot == std::string::npos || tableName[dot] != '.') return tableName;
    const std::string ext = tableName.substr(dot);
    // The extension with its dot must be exactly three characters, so 'CITY.db' loses it and
    // 'CITY.DBF' keeps it.
    const bool isDb = ext.size() == 3 && (ext[1] == 'D' || ext[1] == 'd') && (ext[2] == 'B' || ext[2] == 'b');
    return isDb ? tableName.substr(0, dot) : tableName;
}

}  // namespace ts
