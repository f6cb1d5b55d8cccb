#pragma once
// The text form of records exchanged with the host: one length byte, then Capacity bytes of
// cp1251 text. Longer text is cut to Capacity bytes; unused bytes are zero.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

namespace ts {

template <std::size_t Capacity>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255);
    static constexpr std::size_t kCapacity = Capacity;

    std::uint8_t Length = 0;
    char Text[Capacity] = {};

    // From cp1251 bytes, cut to the capacity.
    void AssignBytes(std::string_view bytes) {
        const std::size_t n = std::min(bytes.size(), Capacity);
        std::memset(Text, 0, Capacity);
        if (n) std::memcpy(Text, bytes.data(), n);
        Length = static_cast<std::uint8_t>(n);
    }
    // From UTF-8 text, converted to cp1251 and cut to the capacity.
    void Assign(std::string_view utf8) { AssignBytes(Utf8ToCp1251(utf8)); }

    static ShortString From(std::string_view utf8) {
        ShortString s;
        s.Assign(utf8);
        return s;
    }

    // The stored bytes (a length byte larger than the capacity is read as the capacity).
    std::string_view Bytes() const {
        return std::string_view(Text, std::min<std::size_t>(Length, Capacity));
    }
    std::string Str() const { return Cp1251ToUtf8(Bytes()); }
};

static_assert(sizeof(ShortString<15>) == 16);
static_assert(sizeof(ShortString<31>) == 32);
static_assert(sizeof(ShortString<63>) == 64);
static_assert(sizeof(ShortString<255>) == 256);

}  // namespace ts
