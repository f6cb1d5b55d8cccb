/*
 * Tests the pure pane geometry functions with no widgets: band layout along one axis, percent
 * conversions, splitter drag ranges, the rectangles of one pane and hit testing. Percents are held
 * in hundredths (3800 is 38 %), and the last visible band takes whatever extent remains. Layout
 * renders a laid-out band list as text so each case reads as one expected string.
 */
#include "widgets/pane_geometry.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

// Visible bands print as "start+size" and hidden ones as "-". The splitter is 3 pixels unless a
// case passes another width.
std::string Layout(std::vector<TPaneBand> bands, int extent, int splitter = 3) {
    LayoutBands(bands, extent, splitter);
    std::string s;
    for (const auto& b : bands)
        s += (s.empty() ? "" : " ") + (b.visible ? std::to_string(b.start) + "+" + std::to_string(b.size) : "-");
    return s;
}

TEST(PaneLayout, BandsEndAtTheirPercentsWithMinimumsAndTheLastTakesTheRest) {
    struct Case {
        const char* name;
        std::vector<TPaneBand> bands;
        int extent;
        const char* layout;
    } cases[] = {
        {"one pane fills", {{true, 10, 10000}}, 200, "0+200"},
        {"one pane at least its minimum", {{true, 50, 10000}}, 20, "0+50"},
        {"search window", {{true, 15, 3800}, {true, 60, 10000}}, 200, "0+76 79+121"},
        {"first below its minimum", {{true, 40, 1000}, {true, 60, 10000}}, 200, "0+40 43+157"},
        {"last below its minimum", {{true, 15, 9500}, {true, 60, 10000}}, 200, "0+190 193+60"},
        {"three", {{true, 0, 2500}, {true, 0, 5000}, {true, 0, 10000}}, 400, "0+100 103+97 203+197"},
        {"hidden middle gives its band on", {{true, 0, 2500}, {false, 0, 5000}, {true, 0, 10000}}, 400, "0+100 - 103+297"},
        {"hidden last: the previous takes the rest", {{true, 0, 2500}, {false, 0, 10000}}, 400, "0+400 -"},
        {"percent above 100", {{true, 0, 15000}, {true, 10, 10000}}, 100, "0+150 153+10"},
        {"negative percent", {{true, 5, -2000}, {true, 0, 10000}}, 100, "0+5 8+92"},
        {"minimums exceed the extent", {{true, 80, 5000}, {true, 80, 10000}}, 100, "0+80 83+80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Layout(c.bands, c.extent), c.layout) << c.name;
}

TEST(PanePercent, ReadsRoundHalfToEvenAndTheLastReadsHundred) {
    // Half hundredths round to even: 3850 reads 38, 3950 reads 40, and -150 reads -2. A last pane
    // always reads 100 and holds 10000.
    EXPECT_EQ(ReadPercent(3850, false), 38);
    EXPECT_EQ(ReadPercent(3950, false), 40);
    EXPECT_EQ(ReadPercent(3949, false), 39);
    EXPECT_EQ(ReadPercent(3951, false), 40);
    EXPECT_EQ(ReadPercent(-150, false), -2);
    EXPECT_EQ(ReadPercent(1234, true), 100);
    EXPECT_EQ(HeldPercentFor(38, false), 3800);
    EXPECT_EQ(HeldPercentFor(250, false), 25000);
    EXPECT_EQ(HeldPercentFor(38, true), 10000);
    // The boundary's share of the extent is truncated: 99 * 10000 / 200 = 4950, and 1 * 10000 / 3
    // = 3333.
    EXPECT_EQ(HeldPercentOfBoundary(99, 200), 4950);
    EXPECT_EQ(HeldPercentOfBoundary(1, 3), 3333);
}

TEST(PaneDrag, RangeKeepsBothNeighboursAtTheirMinimums) {
    std::vector<TPaneBand> bands{{true, 15, 3800}, {false, 0, 5000}, {true, 60, 10000}};
    LayoutBands(bands, 200, 3);
    // The hidden middle band is skipped, so pane 0 is limited by its own minimum of 15 and by pane
    // 2's 60 plus the splitter, 137. The last pane has nothing after it to drag against, so its
    // range is a single point.
    const TDragRange r = DragRange(bands, 0, 3);
    EXPECT_EQ(r.low, 15);
    EXPECT_EQ(r.high, 200 - 60 - 3);
    const TDragRange last = DragRange(bands, 2, 3);
    EXPECT_EQ(last.low, last.high);
}

TEST(PaneRects, BorderCaptionCloseButtonAndSplitter) {
    // The band starts at 10 and is 100 long. A 1-pixel border gives the inner rect, the caption is
    // 13 + 2 + 2 high, and the 13-pixel close button sits 2 pixels inside the caption's right and
    // top.
    const TPaneBand band{true, 0, 0, 10, 100};
    const TPaneRects r = PaneRects(TSplitType::stVSplit, band, 300, 400, 3, {true, true, 13});
    EXPECT_EQ(r.whole, (TRectI{0, 10, 300, 110}));
    EXPECT_EQ(r.inner, (TRectI{1, 11, 298, 108}));
    EXPECT_EQ(r.caption, (TRectI{1, 11, 298, 28}));  // 13 + 2 + 2 with a border
    EXPECT_EQ(r.client, (TRectI{1, 28, 298, 108}));
    EXPECT_EQ(r.closeButton, (TRectI{283, 13, 296, 26}));
    EXPECT_EQ(r.splitter, (TRectI{0, 109, 300, 115}));

    // A horizontal split swaps the axes. Without a border or a caption, the caption and client
    // rects equal the whole rect.
    const TPaneRects plain = PaneRects(TSplitType::stHSplit, band, 300, 400, 3, {false, false, 13});
    EXPECT_EQ(plain.whole, (TRectI{10, 0, 110, 400}));
    EXPECT_EQ(plain.client, plain.whole);
    EXPECT_EQ(plain.caption, plain.whole);
    EXPECT_EQ(plain.splitter, (TRectI{110, 0, 114, 400}));
}

TEST(PaneHitTest, FirstMatchInListOrderAndNoSplitterForTheLastPane) {
    std::vector<TPaneBand> bands{{true, 0, 5000}, {true, 0, 10000}};
    // The bands are 0+100 and 103+97. Pane 0's splitter covers y 101, its caption covers y 5, and
    // pane 1's close button covers (90, 110).
    LayoutBands(bands, 200, 3);
    std::vector<TPaneHitInfo> panes;
    for (const auto& b : bands)
        panes.push_back({PaneRects(TSplitType::stVSplit, b, 100, 200, 3, {true, true, 13}), true, true});
    EXPECT_EQ(HitTest(panes, 50, 101).kind, THitKind::Splitter);
    EXPECT_EQ(HitTest(panes, 10, 5).kind, THitKind::Caption);
    const THit close = HitTest(panes, 90, 110);
    EXPECT_EQ(close.kind, THitKind::CloseButton);
    EXPECT_EQ(close.pane, 1);
    EXPECT_EQ(HitTest(panes, 50, 199).kind, THitKind::None);  // the last pane has no splitter
    EXPECT_EQ(HitTest(panes, 50, 60).kind, THitKind::None);   // its client area
    // A hidden pane is never hit, even where its caption was.
    panes[0].visible = false;
    EXPECT_EQ(HitTest(panes, 10, 5).kind, THitKind::None);
}

}  // namespace
}  // namespace ts
