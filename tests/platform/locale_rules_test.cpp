#include "platform/locale_rules.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

TEST(LocaleRules, UpperCasesCyrillicAndAscii) {
    EXPECT_EQ(UpperCase("улица Ленина, д. 5а"), "УЛИЦА ЛЕНИНА, Д. 5А");
    EXPECT_EQ(UpperCase("ёлка"), "ЁЛКА");
    EXPECT_EQ(UpperCase("Main street"), "MAIN STREET");
    EXPECT_EQ(LowerCase("ПРОСПЕКТ"), "проспект");
}

TEST(LocaleRules, ComparesWithoutRegardToCaseInLocaleOrder) {
    EXPECT_EQ(CompareText("Улица", "УЛИЦА"), 0);
    EXPECT_TRUE(SameText("bld_addr", "BLD_ADDR"));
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
    EXPECT_EQ(ToUtf32("я1\xFF"), std::u32string(U"я1\uFFFD"));
}

}  // namespace
}  // namespace ts
