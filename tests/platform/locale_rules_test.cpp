/*
 * Tests the locale helpers: Cyrillic and ASCII case conversion, case-insensitive comparison in
 * alphabetical order, character classes and UTF-8 decoding, and PlainOrderKey, whose byte keys
 * must order printable ASCII text exactly as CompareText does and refuse anything else.
 */
#include "platform/locale_rules.h"

#include <gtest/gtest.h>

#include <random>

namespace ts {
namespace {

TEST(LocaleRules, UpperCasesCyrillicAndAscii) {
    EXPECT_EQ(UpperCase("улица Ленина, д. 5а"), "УЛИЦА ЛЕНИНА, Д. 5А");
    // ё lies outside the contiguous а..я code range, so this catches a mapping that covers only
    // that range.
    EXPECT_EQ(UpperCase("ёлка"), "ЁЛКА");
    EXPECT_EQ(UpperCase("Main street"), "MAIN STREET");
    EXPECT_EQ(LowerCase("ПРОСПЕКТ"), "проспект");
}

TEST(LocaleRules, ComparesWithoutRegardToCaseInLocaleOrder) {
    EXPECT_EQ(CompareText("Улица", "УЛИЦА"), 0);
    EXPECT_TRUE(SameText("bld_addr", "BLD_ADDR"));
    // Lower-case а sorts before upper-case Б: order goes by letter, not by byte value or case.
    EXPECT_LT(CompareText("абрикос", "Берёза"), 0);
    EXPECT_GT(CompareText("Яблоко", "юла"), 0);
    EXPECT_NE(CompareText("Ёж", "Еж"), 0);  // different letters, not a case difference
    EXPECT_FALSE(SameText("Улица", "Улицы"));
}

TEST(LocaleRules, ClassifiesLettersAndDigits) {
    EXPECT_TRUE(IsLetter(U'ж'));
    EXPECT_TRUE(IsLetter(U'Q'));
    EXPECT_FALSE(IsLetter(U'-'));
    EXPECT_TRUE(IsDigit(U'7'));
    EXPECT_FALSE(IsDigit(U'Ж'));
    EXPECT_TRUE(IsLetterOrDigit(U'9'));
    // The lone 0xFF byte is not valid UTF-8 and decodes to U+FFFD.
    EXPECT_EQ(ToUtf32("я1\xFF"), std::u32string(U"я1\uFFFD"));
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

TEST(PlainOrderKey, OrdersAndEquatesPrintableAsciiAsTheCollatorDoes) {
    // A fixed seed gives the same 400 strings of 0 to 5 characters on every run; each neighbouring
    // pair is compared both ways.
    std::mt19937 rng(7);
    const std::string alphabet = " !-._/09AZaz#(Bb1";
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string t;
        for (std::size_t n = rng() % 6; n > 0; --n) t += alphabet[rng() % alphabet.size()];
        texts.push_back(t);
    }
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        std::string a, b;
        ASSERT_TRUE(PlainOrderKey(texts[i], a));
        ASSERT_TRUE(PlainOrderKey(texts[i + 1], b));
        const int byCollator = CompareText(texts[i], texts[i + 1]);
        const int byKey = a < b ? -1 : a > b ? 1 : 0;
        EXPECT_EQ((byCollator > 0) - (byCollator < 0), byKey) << texts[i] << " / " << texts[i + 1];
    }
}

TEST(PlainOrderKey, RefusesTextOutsidePrintableAscii) {
    std::string key = "unchanged";
    for (const char* text : {"Ж2", "a\tb", "\x7f", "é"}) {
        EXPECT_FALSE(PlainOrderKey(text, key)) << text;
        // A refused text must leave the output string as it was.
        EXPECT_EQ(key, "unchanged");
    }
}

}  // namespace
}  // namespace ts
