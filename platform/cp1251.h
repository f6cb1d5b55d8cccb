#pragma once
// Windows-1251 <-> UTF-8. Text is UTF-8 inside the code; stored records and the short strings of
// host records are cp1251 bytes. The mapping is one-to-one over all 256 bytes (the unassigned
// 0x98 maps to U+0098), so any stored byte image survives a round trip through UTF-8.

#include <string>
#include <string_view>

namespace ts {

std::string Cp1251ToUtf8(std::string_view bytes);
// A character that cp1251 cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1251(std::string_view utf8);
// Number of cp1251 bytes the text takes (one per character).
std::size_t Cp1251Length(std::string_view utf8);

}  // namespace ts
