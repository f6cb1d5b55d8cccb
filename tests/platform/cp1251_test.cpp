/*
 * Checks the cp1251 conversions and ShortString. Every assigned byte must decode as glibc's iconv
 * decodes it, and all 256 byte values must survive cp1251 to UTF-8 and back. Each malformed UTF-8
 * sequence or unmappable character must become a single '?'. ShortString must cut its text at its
 * capacity in cp1251 bytes and zero-fill the rest of the buffer.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/short_string.h"

namespace ts {
namespace {

// glibc's converter is an independent reference for the table.
std::string IconvCp1251ToUtf8(char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    char in[1] = {byte};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    return r == static_cast<std::size_t>(-1) ? std::string("<none>") : std::string(out, sizeof out - outLeft);
}

TEST(Cp1251, EveryAssignedByteDecodesAsTheSystemConverterDoes) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;  // unassigned in cp1251
        const char c = static_cast<char>(b);
        EXPECT_EQ(Cp1251ToUtf8(std::string(1, c)), IconvCp1251ToUtf8(c)) << "byte " << b;
    }
}

TEST(Cp1251, AllByteValuesSurviveARoundTripThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The round trip covers 0x98 and NUL too, so even the unassigned byte must map to something
    // and come back unchanged.
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, UnmappableAndMalformedInputBecomesQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        {"cyrillic", "Улица Ёлкина", "\xD3\xEB\xE8\xF6\xE0 \xA8\xEB\xEA\xE8\xED\xE0"},
        {"cjk", "日本", "??"},
        {"emoji", "a\xF0\x9F\x98\x80z", "a?z"},
        {"lone continuation", "a\x80z", "a?z"},
        {"truncated sequence", "a\xD0", "a?"},
        {"overlong slash", "\xC0\xAF", "?"},
        {"bad continuation", "\xD0" "A", "?A"},
        {"surrogate", "\xED\xA0\x80", "?"},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.name;
}

TEST(ShortString, CutsAtCapacityInCp1251BytesAndZeroFillsTheRest) {
    // Twenty Cyrillic letters are forty UTF-8 bytes but twenty cp1251 bytes.
    const std::string twenty = "АБВГДЕЖЗИЙКЛМНОПРСТУ";
    // Fifteen is counted in cp1251 bytes, so the cut keeps fifteen letters, not fifteen UTF-8
    // bytes.
    const auto id = ShortString<15>::From(twenty);
    EXPECT_EQ(id.Length, 15);
    EXPECT_EQ(id.Str(), "АБВГДЕЖЗИЙКЛМНО");

    const auto shortText = ShortString<31>::From("Поиск");
    EXPECT_EQ(shortText.Length, 5);
    // Every byte from the end of the text up to the capacity must be zero.
    for (std::size_t i = 5; i < 31; ++i) EXPECT_EQ(shortText.Text[i], 0) << i;

    auto reused = ShortString<15>::From("ABCDEFGHIJKLMNO");
    reused.Assign("xy");
    // Assign must clear the tail, so the thirteen bytes after "xy" are zero and not left over from
    // the previous text.
    EXPECT_EQ(std::string(reused.Text, 15), std::string("xy") + std::string(13, '\0'));
}

}  // namespace
}  // namespace ts
