// The search window's pixel arithmetic and stored-text parsing, called directly.

#include <gtest/gtest.h>

#include "search/window/column_fit.h"
#include "search/window/field_box_layout.h"
#include "search/window/form_rect_text.h"

namespace ts {
namespace {

// Coordinates are read in order, with any blank, tab, CR, LF or control byte between them. The
// first one that cannot be read (not a number, a '+', a sign followed by a blank, or past 32 bits)
// keeps its default, and so do all after it.
TEST(FormRectText, ParsesEachCoordinateUntilOneCannotBeRead) {
    const TFormRect defaults{335, 179, 765, 427};
    struct Case {
        const char* text;
        TFormRect expected;
    } cases[] = {
        {"", defaults},
        {"10 20 300 400", {10, 20, 300, 400}},
        {"-50 -20 380 228", {-50, -20, 380, 228}},
        {" \t10\r\n20\x01"
         "30 40",
         {10, 20, 30, 40}},
        {"garbage", defaults},
        {"10 x 30 40", {10, 179, 765, 427}},
        {"10 20", {10, 20, 765, 427}},
        {"10,20,30,40", {10, 179, 765, 427}},
        {"+10 20 30 40", defaults},
        {"- 5 20 30 40", defaults},
        {"-2147483648 0 2147483647 5", {-2147483647 - 1, 0, 2147483647, 5}},
        // A value past 32 bits is unreadable like any other: it and the later ones stay.
        {"10 20 99999999999 40", {10, 20, 765, 427}},
        {"2147483648 20 30 40", defaults},
        {"-2147483649 20 30 40", defaults},
        {"123456789012345678901234567890 1 2 3", defaults},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFormRect(c.text, defaults), c.expected) << "text: \"" << c.text << "\"";
}

TEST(FormRectText, WritesFourDecimalsWithOneBlankBetween) {
    EXPECT_EQ(FormRectText({-5, 179, 765, 0}), "-5 179 765 0");
    const TFormRect rect{-2147483647 - 1, 7, 2147483647, -1};
    // Round-tripping the 32-bit extremes with empty defaults shows that every coordinate was read
    // back.
    EXPECT_EQ(ParseFormRect(FormRectText(rect), {}), rect);
}

// Unlike the rect parser, a leading '+' is accepted here. Any blank, fraction or overflow gives no
// value.
TEST(FormRectText, StoredPercentIsTheWholeTextAsAnInteger) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"38", 38},  {"-5", -5},  {"+7", 7},           {"250", 250},
        {"", {}},    {"38 ", {}}, {" 38", {}},         {"x", {}},
        {"+-5", {}}, {"-", {}},   {"99999999999", {}}, {"3.5", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStoredInteger(c.text), c.expected) << "text: \"" << c.text << "\"";
}

TEST(FieldBoxLayout, RowsAreSpacedByTheTallestLabelOrBox) {
    // Labels 13 and 15 high, boxes 21 and 22: H = 22, L1 = 15 div 2, L2 = 7 + 80 + 22 div 4.
    const TFieldBoxArrangement a =
        PlaceFieldBoxes({{50, 13}, {80, 15}}, {{100, 21}, {100, 22}}, 300);
    // The row height is the largest of the four heights, 22. Rows are 22 + 5 = 27 apart, starting
    // at 9 and 36.
    EXPECT_EQ(a.rowHeight, 22);
    EXPECT_EQ(a.boxLeft, 92);
    ASSERT_EQ(a.labels.size(), 2u);
    // A label is centred in its row: 9 + (22 - 13) / 2 = 13 and 36 + (22 - 15) / 2 = 39.
    EXPECT_EQ(a.labels[0], (TPlaceI{7, 13, 80, 13}));
    // Boxes run from boxLeft to 11 short of the width: 300 - 92 - 11 = 197, and 500 - 92 - 11 =
    // 397.
    EXPECT_EQ(a.boxes[0], (TPlaceI{92, 9, 197, 21}));
    EXPECT_EQ(a.labels[1], (TPlaceI{7, 39, 80, 15}));
    EXPECT_EQ(a.boxes[1], (TPlaceI{92, 36, 197, 22}));
    EXPECT_EQ(a.paneMinSize, 11 + 22 + 5);
    EXPECT_EQ(FieldBoxWidth(a, 500), 397);
    EXPECT_EQ(NeededFieldsHeight(2, 22), 2 * 27 + 11);
}

TEST(FieldBoxLayout, NoRowsNeedNoRoom) {
    const TFieldBoxArrangement a = PlaceFieldBoxes({}, {}, 300);
    // With no rows nothing needs room, so every size is 0.
    EXPECT_EQ(a.rowHeight, 0);
    EXPECT_EQ(a.paneMinSize, 0);
    EXPECT_TRUE(a.boxes.empty());
    EXPECT_EQ(NeededFieldsHeight(0, 0), 0);
}

TEST(ColumnFit, WidestTextPlusMarginWithinTheLimits) {
    const std::vector<int> widths =
        FitColumnWidths({10, 20, 5},
                        {{50, {100, 3, 999}},  // a sub-item past the last column is not measured
                         {1, {}}},
                        {{0, 0}, {0, 60}, {200, 100}});
    // Column 1 is cut to its maximum; column 2 is below its minimum, which wins.
    EXPECT_EQ(widths, (std::vector<int>{78, 60, 200}));
    // With no columns the result is empty, and row texts are ignored.
    EXPECT_TRUE(FitColumnWidths({}, {{5, {1}}}, {}).empty());
}

TEST(ColumnFit, RowsLookedAtAreAllOrThoseInSight) {
    struct Case {
        bool all;
        int rows, top, perPage;
        TRowSpan expected;
    } cases[] = {
        {true, 5, 2, 3, {0, 5}},       {false, 100, 10, 20, {10, 20}},
        {false, 25, 10, 20, {10, 15}}, {false, 0, 0, 20, {0, 0}},
        {false, 1, 0, 0, {0, 0}},      {false, 1000000, 999990, 30, {999990, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsToFit(c.all, c.rows, c.top, c.perPage), c.expected)
            << c.all << " " << c.rows << " " << c.top << " " << c.perPage;
}

}  // namespace
}  // namespace ts
