/*
 * Parses braced GUID text into the four-field GUID struct, either at run time or at compile time.
 * ParseGuid checks the exact layout and reads hex digit pairs into 16 bytes, which are then packed
 * into the fields; MakeGuid runs the same parse in a consteval context.
 */
#pragma once
// GUIDs in the standard 16-byte layout, parsed from and formatted as braced upper-case text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

namespace detail {
// Value of one hex digit, or -1 for any other character, so that the caller can reject it.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace detail

// Accepts "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in either letter case.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::uint8_t bytes[16] = {};
    std::size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
        // The four dashes sit at fixed offsets 9, 14, 19 and 24, and each is checked where a byte
        // would start. For example, byte 4 starts at 9, so the dash is skipped and the byte's
        // digits are read from 10.
        if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        const int hi = detail::HexValue(text[pos]);
        const int lo = detail::HexValue(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    if (pos != 37) return std::nullopt;
    GUID g;
    // The first eight bytes are read as big-endian numbers in text order.
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[static_cast<std::size_t>(i)] = bytes[8 + i];
    return g;
}

// For compile-time interface and class ids; a malformed literal does not compile.
consteval GUID MakeGuid(std::string_view text) {
    const auto g = ParseGuid(text);
    if (!g) throw "malformed GUID literal";
    return *g;
}

std::string FormatGuid(const GUID& g);

inline constexpr GUID GUID_NULL{};

}  // namespace ts
