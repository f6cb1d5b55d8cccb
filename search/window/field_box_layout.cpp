/*
 * Lays out the search window's label and box rows in pixels. PlaceFieldBoxes takes the widest
 * label and the tallest item, fixes the row height and the box column from them, and stacks the
 * rows with a gap of a quarter row. FieldBoxWidth and NeededFieldsHeight repeat the same
 * arithmetic for later resizes.
 */
#include "search/window/field_box_layout.h"

#include <algorithm>

namespace ts {

TFieldBoxArrangement PlaceFieldBoxes(const std::vector<TSizeI>& labels,
                                     const std::vector<TSizeI>& boxes, int width) {
    int labelWidth = 0, labelHeight = 0, boxHeight = 0;
    for (const TSizeI& s : labels) {
        labelWidth = std::max(labelWidth, s.width);
        labelHeight = std::max(labelHeight, s.height);
    }
    for (const TSizeI& s : boxes) boxHeight = std::max(boxHeight, s.height);

    TFieldBoxArrangement a;
    // With labels of 60x14 and boxes 20 high, H is 20, the labels start at 7, boxLeft is 7 + 60 +
    // 5 = 72, and the rows step from 10 to 35 to 60.
    const int h = boxes.empty() ? 0 : std::max(labelHeight, boxHeight);
    a.rowHeight = h;
    const int labelLeft = labelHeight / 2;
    a.boxLeft = labelLeft + labelWidth + h / 4;
    const int boxWidth = FieldBoxWidth(a, width);
    int top = h / 2;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A box without a label gets a label place of height 0; labels beyond the boxes' count are
        // not placed.
        const int lh = i < labels.size() ? labels[i].height : 0;
        a.labels.push_back({labelLeft, top + (h - lh) / 2 - 2, labelWidth, lh});
        a.boxes.push_back(
            {a.boxLeft, top + (h - boxes[i].height) / 2 - 2, boxWidth, boxes[i].height});
        top += h + h / 4;
    }
    a.paneMinSize = h / 2 + h + h / 4;
    return a;
}

int FieldBoxWidth(const TFieldBoxArrangement& arrangement, int width) {
    return width - arrangement.boxLeft - arrangement.rowHeight / 2;
}

int NeededFieldsHeight(int count, int rowHeight) {
    // This matches PlaceFieldBoxes: count steps of H + H/4 plus the H/2 top margin, so 3 rows of
    // 20 need 3 * 25 + 10 = 85.
    return count * (rowHeight + rowHeight / 4) + rowHeight / 2;
}

}  // namespace ts
