/*
 * Checks TWordsFilter. The filter text is upper-cased and split at characters up to 32. A text
 * matches when every filter word begins some word of the text, in any order.
 */
#include "widgets/words_filter.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

TEST(WordsFilter, SplitsUpperCasedTextAtBlanksAndControlCharacters) {
    EXPECT_EQ(TWordsFilter("  ул\tЛен\x01мира\r\n ").Words(),
              (std::vector<std::u32string>{U"УЛ", U"ЛЕН", U"МИРА"}));
    EXPECT_TRUE(TWordsFilter("").Empty());
    EXPECT_TRUE(TWordsFilter(" \t\x1f ").Empty());
    // No-break space is above 32: part of a word.
    EXPECT_EQ(TWordsFilter("a\u00a0b").Words().size(), 1u);
}

TEST(WordsFilter, EveryWordMustStartAWordOfTheTextInAnyOrder) {
    struct Case {
        const char* filter;
        const char* text;
        bool matches;
    };
    // "2" misses "Дом 12" because it starts no word, while "12" matches after "№". An empty filter
    // matches even empty text, but a word never matches an empty text.
    const Case cases[] = {
        {"ул лен", "Улица Ленина", true},
        {"ул лен", "пр. Ленина, ул. Мира", true},
        {"ул лен", "Пулково", false},
        {"лен ул", "Улица Ленина", true},
        {"ул лен", "Улица Мира", false},
        {"ина", "Улица Ленина", false},
        {"лен", "ул.ленина", true},
        {"2", "Дом 12", false},
        {"12", "Дом №12", true},
        {"ё", "улица Ёлочная", true},
        {"DOR", "roads/dorogi", true},
        {"", "всё что угодно", true},
        {" \t ", "", true},
        {"ул", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TWordsFilter(c.filter).Matches(c.text), c.matches)
            << "'" << c.filter << "' in '" << c.text << "'";
    }
}

}  // namespace
}  // namespace ts
