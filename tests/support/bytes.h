#pragma once
// Builds expected byte images by hand, independently of the code that writes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp1251.h"
#include "platform/stream.h"

namespace ts::test {

class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
    Bytes& i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Raw bytes, no count.
    Bytes& raw(std::string_view bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& raw(const std::vector<std::uint8_t>& bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A stored text: 32-bit count, then the cp1251 bytes of the UTF-8 argument.
    Bytes& str(std::string_view utf8) {
        const std::string cp = Utf8ToCp1251(utf8);
        i32(static_cast<std::int32_t>(cp.size()));
        return raw(cp);
    }

    const std::vector<std::uint8_t>& vec() const { return b_; }
    std::string hex() const { return HexString(b_); }
    std::size_t size() const { return b_.size(); }
    TMemoryStream stream() const { return TMemoryStream(b_); }

private:
    std::vector<std::uint8_t> b_;
};

template <class T>
std::string HexOf(const T& object) {
    TMemoryStream s;
    object.SaveToStream(s);
    return HexString(s.Bytes());
}

template <class T>
std::vector<std::uint8_t> ImageOf(const T& object) {
    TMemoryStream s;
    object.SaveToStream(s);
    return s.Bytes();
}

}  // namespace ts::test
