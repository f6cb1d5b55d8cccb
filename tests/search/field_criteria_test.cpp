/*
 * Tests how TFieldCriteria turns a column, link options and search values into an SQL condition:
 * one parenthesised term per value joined by OR, the column written as t."name" with inner quotes
 * doubled, apostrophes doubled in literals, and LIKE patterns for partial matches. It also checks
 * which type codes IsCastableType accepts.
 */
#include "search/field_criteria.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

struct SqlCase {
    const char* name;
    const char* column;
    std::uint16_t options;
    std::uint8_t mode;
    bool castable;
    bool lookup;
    std::vector<std::string> values;
    const char* sql;
};

// Builds a single condition from one table row; each AddValue call contributes one term.
std::string ConditionOf(const SqlCase& c) {
    TTemplateFieldLink link;
    link.Options = c.options;
    link.PartialMode = c.mode;
    TFieldCriteria field(c.column, link, c.castable, c.lookup);
    for (const auto& v : c.values) field.AddValue(v);
    return field.Condition();
}

// Option bits for the table, combined with |.
constexpr std::uint16_t CI = loCaseInsensitive, PV = loPartialValue, CR = loCastRequired;

TEST(FieldCondition, WorkedExamplesAreWrittenExactly) {
    // As the rows show, PartialMode 0 gives '%v%', 2 gives 'v%', and 1 gives 'v%' plus '%<c>v%'
    // for each separator c. ESCAPE '^' is added only to a pattern with %, _ or ^ in it, e.g. ab_1
    // becomes '%AB^_1%'; exact matches escape nothing. Case folding, partial match and cast are
    // dropped for lookups; the cast needs partial mode and a castable column. Blank values add no
    // term, and only lower-case {{null}} gives IS NULL.
    const SqlCase cases[] = {
        {"exact", "STREET", 0, 0, false, false, {"Ленина"}, R"(((t."STREET"='Ленина')))"},
        {"lookup codes", "CODE", 0, 0, false, true, {"12", "15"},
         R"(((t."CODE"='12') OR (t."CODE"='15')))"},
        {"ci partial anywhere", "NAME", CI | PV, 0, false, false, {"ab_1"},
         R"(((UPPER(t."NAME") LIKE '%AB^_1%' ESCAPE '^')))"},
        {"cast start", "NUM", PV | CR, 2, true, false, {"12"},
         R"(((CAST(t."NUM" AS VARCHAR(30)) LIKE '12%')))"},
        {"cast start ci", "NUM", CI | PV | CR, 2, true, false, {"12"},
         R"(((UPPER(CAST(t."NUM" AS VARCHAR(30))) LIKE '12%')))"},
        {"null token", "NAME", CI | PV, 0, false, false, {"{{null}}"}, R"(((t."NAME" IS NULL)))"},
        {"apostrophe", "NAME", 0, 0, false, false, {"O'Brien"}, R"(((t."NAME"='O''Brien')))"},
        {"word start", "NAME", PV, 1, false, false, {"ab"},
         R"(((t."NAME" LIKE 'ab%' OR t."NAME" LIKE '% ab%' OR t."NAME" LIKE '%!ab%' OR t."NAME" LIKE '%"ab%' OR t."NAME" LIKE '%;ab%' OR t."NAME" LIKE '%-ab%' OR t."NAME" LIKE '%+ab%' OR t."NAME" LIKE '%/ab%' OR t."NAME" LIKE '%.ab%' OR t."NAME" LIKE '%,ab%' OR t."NAME" LIKE '%=ab%' OR t."NAME" LIKE '%*ab%' OR t."NAME" LIKE '%$ab%' OR t."NAME" LIKE '%#ab%' OR t."NAME" LIKE '%@ab%' OR t."NAME" LIKE '%(ab%' OR t."NAME" LIKE '%)ab%')))"},
        {"blanks kept", "F", 0, 0, false, false, {" ab "}, R"(((t."F"=' ab ')))"},
        {"only blanks and controls", "F", 0, 0, false, false, {"  \t\r\n "}, ""},
        {"no values", "F", CI | PV, 1, true, false, {}, ""},
        {"caret partial", "F", PV, 2, false, false, {"5^2"}, R"(((t."F" LIKE '5^^2%' ESCAPE '^')))"},
        {"caret exact", "F", 0, 0, false, false, {"5^2"}, R"(((t."F"='5^2')))"},
        {"percent exact", "F", 0, 0, false, false, {"50%_x"}, R"(((t."F"='50%_x')))"},
        {"ci on lookup ignored", "C", CI | PV | CR, 1, true, true, {"ab"}, R"(((t."C"='ab')))"},
        {"cast without partial ignored", "N", CR, 0, true, false, {"7"}, R"(((t."N"='7')))"},
        {"cast on text column ignored", "N", PV | CR, 2, false, false, {"7"}, R"(((t."N" LIKE '7%')))"},
        {"ci exact upper-cases both", "N", CI, 0, false, false, {"улица"}, R"(((UPPER(t."N")='УЛИЦА')))"},
        {"quoted column kept", "\"My Col\"", 0, 0, false, false, {"x"}, R"(((t."My Col"='x')))"},
        {"quote inside doubled", "My\"Col", 0, 0, false, false, {"{{null}}", "x"},
         R"(((t."My""Col" IS NULL) OR (t."My""Col"='x')))"},
        {"null token only lower case", "F", 0, 0, false, false, {"{{NULL}}"}, R"(((t."F"='{{NULL}}')))"},
        {"mixed escape per pattern", "F", PV, 0, false, false, {"a", "b%"},
         R"(((t."F" LIKE '%a%') OR (t."F" LIKE '%b^%%' ESCAPE '^')))"},
        {"apostrophe in word start", "F", PV, 1, false, false, {"д'А"}, nullptr},
    };
    for (const auto& c : cases) {
        // The last row has no fixed SQL and is checked by the searches below.
        if (!c.sql) continue;
        EXPECT_EQ(ConditionOf(c), c.sql) << c.name;
    }
    // Every LIKE literal of a word-start term doubles the apostrophe.
    const std::string wordStart = ConditionOf(cases[std::size(cases) - 1]);
    // No literal may end at the apostrophe; the first pattern and the one after ")" must both hold
    // it doubled.
    EXPECT_EQ(wordStart.find("'д'А"), std::string::npos);
    EXPECT_NE(wordStart.find(R"(LIKE 'д''А%')"), std::string::npos);
    EXPECT_NE(wordStart.find(R"(LIKE '%)д''А%')"), std::string::npos);
}

TEST(FieldCondition, CastableTypesAreExactlyTheSevenNumericCodes) {
    std::vector<int> castable;
    // Scans codes -1 to 99; only 20 to 23 and 30 to 32 may pass.
    for (int code = -1; code < 100; ++code)
        if (IsCastableType(code)) castable.push_back(code);
    EXPECT_EQ(castable, (std::vector<int>{20, 21, 22, 23, 30, 31, 32}));
}

}  // namespace
}  // namespace ts
