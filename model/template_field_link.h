#pragma once
// How one template field is found in a layer's semantic table and how a typed value is matched.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace ts {

enum TLinkOption : std::uint16_t {
    loCaseInsensitive = 1,
    loPartialValue = 2,
    loCastRequired = 4,
};

enum TPartialMode : std::uint8_t {
    pmAnywhere = 0,
    pmWordStart = 1,
    pmValueStart = 2,
};

// IDs of layers and semantic tables keep at most this many cp1251 bytes.
inline constexpr std::size_t kMaxIdBytes = 15;

class TTemplateFieldLink {
public:
    std::int32_t ItemId = 0;  // run time only; 0 until bound
    std::string ItemName;
    std::string LinkTable;  // empty: the field is not bound for this usage
    std::string LinkField;
    std::uint16_t Options = 0;
    std::uint8_t PartialMode = pmAnywhere;

    bool Has(TLinkOption option) const { return (Options & option) != 0; }

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    static std::unique_ptr<TTemplateFieldLink> Read(TStream& stream);
};

// Reads a text and keeps at most its first 15 bytes.
std::string ReadIdStr(TStream& stream);
// Writes at most the first 15 cp1251 bytes of the ID, so that what is stored is what is read.
void WriteIdStr(TStream& stream, std::string_view utf8);

}  // namespace ts
