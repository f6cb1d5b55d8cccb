/*
 * Stores one field link as three counted texts, then a 16-bit option mask and an 8-bit partial
 * mode. The table ID goes through the ID helpers, which cut it to kMaxIdBytes cp1251 bytes on both
 * write and read. ItemId is not stored, so Read gives a link whose ItemId is 0.
 */
#include "model/template_field_link.h"

#include "model/stream_io.h"
#include "platform/cp1251.h"

namespace ts {

std::string ReadIdStr(TStream& stream) {
    std::string bytes = ReadStrBytes(stream);
    // The cut counts bytes, and cp1251 uses one byte per character, so a 20-character ID keeps its
    // first 15 characters.
    if (bytes.size() > kMaxIdBytes) bytes.resize(kMaxIdBytes);
    return Cp1251ToUtf8(bytes);
}

void WriteIdStr(TStream& stream, std::string_view utf8) {
    std::string bytes = Utf8ToCp1251(utf8);
    if (bytes.size() > kMaxIdBytes) bytes.resize(kMaxIdBytes);
    stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TTemplateFieldLink::SaveToStream(TStream& stream) const {
    WriteStr(stream, ItemName);
    WriteIdStr(stream, LinkTable);
    WriteStr(stream, LinkField);
    // No field carries a tag, so this order must match LoadFromStream exactly.
    stream.WriteValue<std::uint16_t>(Options);
    stream.WriteValue<std::uint8_t>(PartialMode);
}

void TTemplateFieldLink::LoadFromStream(TStream& stream) {
    ItemName = ReadStr(stream);
    LinkTable = ReadIdStr(stream);
    LinkField = ReadStr(stream);
    Options = stream.ReadValue<std::uint16_t>();
    PartialMode = stream.ReadValue<std::uint8_t>();
}

std::unique_ptr<TTemplateFieldLink> TTemplateFieldLink::Read(TStream& stream) {
    auto link = std::make_unique<TTemplateFieldLink>();
    link->LoadFromStream(stream);
    return link;
}

}  // namespace ts
