#pragma once
// The arithmetic of the split pane frame, without widgets: bands laid out by cumulative
// percents with minimum sizes, the rectangles of a pane, and what a splitter drag may do.

#include <optional>
#include <vector>

namespace ts {

enum class TSplitType { stHSplit, stVSplit };

// Windows-style rectangle: right and bottom are exclusive.
struct TRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const TRectI&, const TRectI&) = default;
};

struct TPaneBand {
    bool visible = true;
    int minSize = 0;
    int heldPercent = 0;  // hundredths of a percent: 10000 is 100 %
    int start = 0;
    int size = 0;
};

// Lays the visible bands out along an extent: each ends at its percent of the extent (never
// below its minimum size), bands are separated by the splitter, the last visible one takes the
// rest. Invisible bands keep their start and size.
void LayoutBands(std::vector<TPaneBand>& bands, int extent, int splitter);

// The percent a pane reports: 100 for the last pane, else the held value / 100 rounded half to
// even.
int ReadPercent(int heldPercent, bool isLast);
// What a pane holds when its percent is set: 10000 for the last pane, else value * 100.
int HeldPercentFor(int value, bool isLast);
// The held percent of a boundary dragged to a pixel position (truncated).
int HeldPercentOfBoundary(int boundary, int extent);

// How far the boundary after band `index` may be dragged: from its start + minimum size to the
// next visible band's end - its minimum size - splitter (the lower end when none follows).
struct TDragRange {
    int low = 0, high = 0;
};
TDragRange DragRange(const std::vector<TPaneBand>& bands, int index, int splitter);

struct TPaneRects {
    TRectI whole, inner, caption, client, closeButton, splitter;
};

struct TPaneLook {
    bool border = true;
    bool captionVisible = true;
    int textHeight = 0;  // of the caption in the pane's font
};

// The rectangles of a band inside a frame client area of width x height.
TPaneRects PaneRects(TSplitType split, const TPaneBand& band, int width, int height, int splitter,
                     const TPaneLook& look);

enum class THitKind { None, Splitter, Caption, CloseButton };
struct THit {
    THitKind kind = THitKind::None;
    int pane = -1;
};

// The first visible pane, in list order, whose splitter (not for the last pane of the list),
// close button (when it has one) or caption bar holds the point.
struct TPaneHitInfo {
    TPaneRects rects;
    bool visible = true;
    bool closeButton = false;
};
THit HitTest(const std::vector<TPaneHitInfo>& panes, int x, int y);

}  // namespace ts
