#pragma once
// The pixel arithmetic of the search window's field boxes, without widgets: where the labels
// and boxes of the rows go, how much room one row needs in the upper pane, and how tall the
// box holding them must be.

#include <vector>

namespace ts {

struct TSizeI {
    int width = 0;
    int height = 0;
};

struct TPlaceI {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TPlaceI&, const TPlaceI&) = default;
};

struct TFieldBoxArrangement {
    int rowHeight = 0;    // H: the tallest label or box, 0 without rows
    int boxLeft = 0;      // L2
    int paneMinSize = 0;  // room for one row
    std::vector<TPlaceI> labels;
    std::vector<TPlaceI> boxes;
};

// Labels and boxes of equal count, in row order, measured at their natural sizes; width is
// the width of the box that holds them.
TFieldBoxArrangement PlaceFieldBoxes(const std::vector<TSizeI>& labels,
                                     const std::vector<TSizeI>& boxes, int width);

// The width of a box anchored to both sides of a holder of the given width.
int FieldBoxWidth(const TFieldBoxArrangement& arrangement, int width);

// The height the holder needs for count rows of rowHeight.
int NeededFieldsHeight(int count, int rowHeight);

}  // namespace ts
