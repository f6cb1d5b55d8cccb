#pragma once
// The arithmetic of fitting a report list's columns to their texts, without widgets.

#include <vector>

namespace ts {

// Room around a text in a list cell.
inline constexpr int kColumnTextMargin = 28;

struct TColumnLimits {
    int minWidth = 0;
    int maxWidth = 0;  // below 1: none
};

// The text widths of one row: its caption (column 0) and its sub-items (columns 1 on).
struct TRowTextWidths {
    int caption = 0;
    std::vector<int> subItems;
};

// Each column as wide as its caption or its widest cell in the rows given, plus the margin,
// then held within its limits (a minimum before a maximum).
std::vector<int> FitColumnWidths(const std::vector<int>& captionWidths,
                                 const std::vector<TRowTextWidths>& rows,
                                 const std::vector<TColumnLimits>& limits);

struct TRowSpan {
    int first = 0;
    int count = 0;
    friend bool operator==(const TRowSpan&, const TRowSpan&) = default;
};

// The rows looked at: all of them, or those from the top visible row on that fit in the
// list's height, never past the last row.
TRowSpan RowsToFit(bool allRows, int rowCount, int topRow, int rowsPerPage);

}  // namespace ts
