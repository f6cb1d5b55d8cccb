/*
 * Pure geometry for the split pane frame. LayoutBands turns each visible band's cumulative held
 * percent into a pixel start and size. DragRange bounds a splitter drag on the laid-out bands, and
 * HeldPercentOfBoundary turns the dropped pixel back into a held percent. PaneRects and HitTest
 * work from the laid-out start and size, so bands must be laid out before either is used.
 */
#include "widgets/pane_geometry.h"

#include <algorithm>
#include <cmath>

namespace ts {

void LayoutBands(std::vector<TPaneBand>& bands, int extent, int splitter) {
    int pos = 0;
    TPaneBand* last = nullptr;
    for (TPaneBand& b : bands) {
        if (!b.visible) continue;
        b.start = pos;
        // The held percent is cumulative, so this is the band's absolute end. For example, 2500
        // over an extent of 400 gives an end of 100; with pos 0 that is a size of 100, or minSize
        // if that is larger.
        const auto end = static_cast<int>(std::lround(static_cast<double>(b.heldPercent) * extent / 10000.0));
        b.size = std::max(b.minSize, end - pos);
        pos += b.size + splitter;
        last = &b;
    }
    // The last visible band's own percent is not used. With start 205 in an extent of 400 it gets
    // 195, unless its minimum is larger.
    if (last) last->size = std::max(last->minSize, extent - last->start);
}

int ReadPercent(int heldPercent, bool isLast) {
    if (isLast) return 100;
    // Round half to even, as the platform's Round does.
    const int q = heldPercent / 100;
    const int r = heldPercent % 100;
    // For example, 2550 gives q 25 and r 50; q is odd, so the result is 26. 2650 stays 26, and
    // 2551 gives 26. The negative branch mirrors this because integer division truncates toward
    // zero.
    if (r > 50 || (r == 50 && q % 2 != 0)) return q + 1;
    if (r < -50 || (r == -50 && q % 2 != 0)) return q - 1;
    return q;
}

int HeldPercentFor(int value, bool isLast) { return isLast ? 10000 : value * 100; }

int HeldPercentOfBoundary(int boundary, int extent) {
    if (extent <= 0) return 0;
    // Widened to long long so that boundary times 10000 cannot overflow int. For example, boundary
    // 137 of extent 400 gives 3425.
    return static_cast<int>(static_cast<long long>(boundary) * 10000 / extent);
}

TDragRange DragRange(const std::vector<TPaneBand>& bands, int index, int splitter) {
    const TPaneBand& pane = bands[static_cast<std::size_t>(index)];
    TDragRange r;
    r.low = pane.start + pane.minSize;
    r.high = r.low;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < bands.size(); ++i) {
        if (!bands[i].visible) continue;
        r.high = bands[i].start + bands[i].size - bands[i].minSize - splitter;
        break;
    }
    return r;
}

TPaneRects PaneRects(TSplitType split, const TPaneBand& band, int width, int height, int splitter,
                     const TPaneLook& look) {
    const bool h = split == TSplitType::stHSplit;
    // Along the axis / across it, mapped to x / y.
    auto rect = [&](int alongFrom, int alongTo, int acrossFrom, int acrossTo) {
        return h ? TRectI{alongFrom, acrossFrom, alongTo, acrossTo}
                 : TRectI{acrossFrom, alongFrom, acrossTo, alongTo};
    };
    const int across = h ? height : width;
    TPaneRects r;
    r.whole = rect(band.start, band.start + band.size, 0, across);
    r.inner = r.whole;
    if (look.border) {
        r.inner.left += 1;
        r.inner.top += 1;
        r.inner.right -= 2;
        r.inner.bottom -= 2;
    }
    r.caption = r.inner;
    r.client = r.inner;
    if (look.captionVisible) {
        r.caption.bottom = r.inner.top + look.textHeight + 2 + (look.border ? 2 : 0);
        r.client.top = r.caption.bottom;
    }
    r.closeButton = {r.caption.left + 2, r.caption.top + 2, r.caption.right - 2, r.caption.bottom - 2};
    // Squares the button at the caption's right end. For a caption from top 1 to bottom 18, the
    // button spans 3 to 16, so it is 13 high and 13 wide.
    r.closeButton.left = r.closeButton.right - (r.closeButton.bottom - r.closeButton.top);
    const int end = band.start + band.size;
    const int grow = look.border ? 1 : 0;
    // Reaches one pixel past the splitter, and with a border one more pixel into each neighbour.
    r.splitter = rect(end - grow, end + splitter + 1 + grow, 0, across);
    return r;
}

THit HitTest(const std::vector<TPaneHitInfo>& panes, int x, int y) {
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const TPaneHitInfo& p = panes[i];
        if (!p.visible) continue;
        const int index = static_cast<int>(i);
        // The splitter is tested before the caption. The list's last entry never gives a splitter
        // hit, but a pane followed only by invisible panes still does.
        if (i + 1 < panes.size() && p.rects.splitter.Contains(x, y)) return {THitKind::Splitter, index};
        if (p.rects.caption.Contains(x, y)) {
            if (p.closeButton && p.rects.closeButton.Contains(x, y)) return {THitKind::CloseButton, index};
            return {THitKind::Caption, index};
        }
    }
    return {};
}

}  // namespace ts
