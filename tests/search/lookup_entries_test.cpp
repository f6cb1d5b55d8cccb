/*
 * Tests the lookup filter: OccursAtWordStart accepts the pattern only at the start of the text or
 * after a character that is neither letter nor digit, and ChooseCandidate returns the index of the
 * entry to select for the typed text.
 */
#include "search/lookup_entries.h"

#include <gtest/gtest.h>

#include "platform/locale_rules.h"

namespace ts {
namespace {

TEST(LookupFilter, MatchesOnlyAtWordStarts) {
    struct Case {
        const char* name;
        bool shown;
    } cases[] = {
        {"Республика", true}, {"Новая Речная", true}, {"Берег", false},
        {"ул.Речная", true},  {"1-я Ремесленная", true}, {"Кремль", false},
        {"2РЕ", false},       {"(РЕ)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OccursAtWordStart(UpperCase(c.name), UpperCase("ре")), c.shown) << c.name;
    // The scan continues after an occurrence that does not qualify.
    EXPECT_TRUE(OccursAtWordStart("ABAB AB", "AB"));
    EXPECT_TRUE(OccursAtWordStart("XAB AB", "AB"));
    // Each occurrence follows a letter, so neither counts.
    EXPECT_FALSE(OccursAtWordStart("XABAB", "AB"));
    EXPECT_TRUE(OccursAtWordStart("anything", ""));
}

TEST(LookupFilter, CandidateRules) {
    const std::string empty = "< пусто >";
    // The first matching entry wins. The "< пусто >" entry at index 0 is chosen only when typed in
    // full, and empty text, no match or an empty list all give -1.
    EXPECT_EQ(ChooseCandidate({empty, "Речная", "Республика"}, "ре"), 1);
    EXPECT_EQ(ChooseCandidate({empty}, "qq"), -1);
    EXPECT_EQ(ChooseCandidate({empty}, "< пусто >"), 0);
    EXPECT_EQ(ChooseCandidate({empty, "Речная"}, ""), -1);
    EXPECT_EQ(ChooseCandidate({}, "x"), -1);
}

}  // namespace
}  // namespace ts
