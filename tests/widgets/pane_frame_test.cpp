/*
 * Tests a TPaneFrame holding two stacked panes, set up as in the search window, through real mouse
 * events on the shown frame. Each test builds a fresh StackedFrame and checks the controls'
 * geometry, the panes' percents and the signals the frame and panes emit. The cases cover the
 * initial layout, splitter drags with and without full resize, the close button, a caption click,
 * and what happens when a pane or its control is deleted.
 */
#include "widgets/pane_frame.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "widgets/pane.h"

namespace ts {
namespace {

// The search window's frame: two stacked panes, 38 % and the rest.
struct StackedFrame {
    // Frame 300 by 200 split vertically: top pane at 38 % with a 15-pixel minimum, bottom pane at
    // 100 % with a 60-pixel minimum. No captions and no borders, so each control fills its pane's
    // band exactly.
    StackedFrame() {
        frame.resize(300, 200);
        frame.SetSplitType(TSplitType::stVSplit);
        top = new TPane(&frame);
        bottom = new TPane(&frame);
        top->SetMinSize(15);
        top->SetPercent(38);
        bottom->SetMinSize(60);
        bottom->SetPercent(100);
        for (TPane* p : {top, bottom}) {
            p->SetCaptionVisible(false);
            p->SetBorderStyle(TPaneBorderStyle::bsNone);
        }
        topControl = new QLabel("fields");
        bottomControl = new QLabel("results");
        top->SetControl(topControl);
        bottom->SetControl(bottomControl);
        // The frame must be exposed before any geometry or mouse position below means anything.
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    TPaneFrame frame;
    TPane* top;
    TPane* bottom;
    QLabel* topControl;
    QLabel* bottomControl;
};

// 38 % of 200 gives the top 76 pixels, and a 3-pixel splitter puts the bottom at 79 with the
// remaining 121. At a height of 400 the same 38 % gives 152.
TEST(PaneFrame, PlacesControlsInTheirBands) {
    StackedFrame f;
    EXPECT_EQ(f.topControl->geometry(), QRect(0, 0, 300, 76));
    EXPECT_EQ(f.bottomControl->geometry(), QRect(0, 79, 300, 121));
    EXPECT_EQ(f.top->Percent(), 38);
    EXPECT_EQ(f.bottom->Percent(), 100);
    f.frame.resize(300, 400);
    EXPECT_EQ(f.topControl->geometry(), QRect(0, 0, 300, 152));
}

TEST(PaneFrame, DraggingTheSplitterWithFullResizeMovesTheBoundaryLive) {
    StackedFrame f;
    f.frame.SetFullResize(true);
    QSignalSpy resized(&f.frame, &TPaneFrame::Resized);
    // y 77 lies inside the splitter band at 76..78. Moving 20 pixels down puts the boundary at 96.
    QTest::mousePress(&f.frame, Qt::LeftButton, {}, QPoint(150, 77));
    QTest::mouseMove(&f.frame, QPoint(150, 97));
    EXPECT_EQ(f.topControl->height(), 96);  // live, before the button is released
    QTest::mouseRelease(&f.frame, Qt::LeftButton, {}, QPoint(150, 97));
    EXPECT_EQ(resized.count(), 1);
    // 96 * 10000 / 200 = 4800 hundredths, which reads as 48 %. Resized has been counted once by
    // the time the button is released.
    EXPECT_EQ(f.top->HeldPercent(), 96 * 10000 / 200);
    EXPECT_EQ(f.top->Percent(), 48);
}

TEST(PaneFrame, AnOutlineDragChangesTheLayoutOnlyOnReleaseAndRespectsMinimums) {
    StackedFrame f;
    // Grabbed at the splitter's first pixel, the pointer's limits are the panes' minimums.
    QTest::mousePress(&f.frame, Qt::LeftButton, {}, QPoint(150, 76));
    QTest::mouseMove(&f.frame, QPoint(150, 195));
    EXPECT_EQ(f.topControl->height(), 76);
    QTest::mouseRelease(&f.frame, Qt::LeftButton, {}, QPoint(150, 195));
    // The results pane keeps its 60 pixels.
    EXPECT_EQ(f.bottomControl->height(), 60);
    // The second drag grabs at the top control's height, which is the splitter's first pixel.
    // Dragging to 0 stops at the top minimum of 15.
    QTest::mousePress(&f.frame, Qt::LeftButton, {}, QPoint(150, f.topControl->height()));
    QTest::mouseRelease(&f.frame, Qt::LeftButton, {}, QPoint(150, 0));
    EXPECT_EQ(f.topControl->height(), 15);
}

TEST(PaneFrame, TheCloseButtonHidesThePaneAndGivesItsBandAway) {
    StackedFrame f;
    f.top->SetCaptionVisible(true);
    f.top->SetCaption("Параметры");
    f.top->SetCloseButton(true);
    QSignalSpy changed(f.top, &TPane::VisibleChanged);
    const TRectI button = f.top->Rects().closeButton;
    // Pressing at the button's centre makes the top pane the hot pane until release. Release hides
    // the pane and its control, emits VisibleChanged once, and gives the whole frame to the bottom
    // pane.
    const QPoint at((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    QTest::mousePress(&f.frame, Qt::LeftButton, {}, at);
    EXPECT_EQ(f.frame.HotPane(), f.top);
    QTest::mouseRelease(&f.frame, Qt::LeftButton, {}, at);
    EXPECT_FALSE(f.top->Visible());
    EXPECT_FALSE(f.topControl->isVisible());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.bottomControl->geometry(), QRect(0, 0, 300, 200));
}

TEST(PaneFrame, ReleasingOffTheCloseButtonKeepsThePane) {
    StackedFrame f;
    f.top->SetCaptionVisible(true);
    f.top->SetCloseButton(true);
    const TRectI button = f.top->Rects().closeButton;
    QTest::mousePress(&f.frame, Qt::LeftButton, {}, QPoint(button.left + 2, button.top + 2));
    // Releasing away from the button cancels the press. The pane stays visible and no pane is hot.
    QTest::mouseRelease(&f.frame, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_TRUE(f.top->Visible());
    EXPECT_EQ(f.frame.HotPane(), nullptr);
}

TEST(PaneFrame, CaptionClickAndPaneRemoval) {
    StackedFrame f;
    f.top->SetCaptionVisible(true);
    QSignalSpy clicked(f.top, &TPane::Clicked);
    // A click inside the caption strip emits Clicked. Deleting the bottom pane makes the top pane
    // last, so it reads 100 %, holds 10000 and reaches row 199.
    QTest::mouseClick(&f.frame, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(clicked.count(), 1);
    delete f.bottom;
    // The remaining pane is now the last one and takes the whole frame.
    EXPECT_EQ(f.top->Percent(), 100);
    EXPECT_EQ(f.top->HeldPercent(), 10000);
    EXPECT_EQ(f.topControl->geometry().bottom(), 199);
    // A destroyed control is forgotten by its pane.
    delete f.topControl;
    EXPECT_EQ(f.top->Control(), nullptr);
    // Realign has to work on a pane whose control is gone.
    f.frame.Realign();
}

}  // namespace
}  // namespace ts
