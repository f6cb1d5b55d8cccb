/*
 * Computes list column widths from measured text widths and picks which rows a caller measures,
 * with no widgets involved. FitColumnWidths starts from the captions, widens each column by every
 * given row's cells, then clamps each column to its limits; RowsToFit returns the span of rows to
 * measure.
 */
#include "search/window/column_fit.h"

#include <algorithm>

namespace ts {

std::vector<int> FitColumnWidths(const std::vector<int>& captionWidths,
                                 const std::vector<TRowTextWidths>& rows,
                                 const std::vector<TColumnLimits>& limits) {
    std::vector<int> widths;
    widths.reserve(captionWidths.size());
    // The column count comes from captionWidths alone; cells past the last column are ignored, and
    // columns with no entry in limits stay unclamped.
    for (int w : captionWidths) widths.push_back(w + kColumnTextMargin);
    if (widths.empty()) return widths;
    for (const TRowTextWidths& row : rows) {
        widths[0] = std::max(widths[0], row.caption + kColumnTextMargin);
        for (std::size_t j = 0; j < row.subItems.size() && j + 1 < widths.size(); ++j)
            widths[j + 1] = std::max(widths[j + 1], row.subItems[j] + kColumnTextMargin);
    }
    for (std::size_t c = 0; c < widths.size() && c < limits.size(); ++c) {
        const TColumnLimits& l = limits[c];
        // A minimum wins over a maximum: with min 100 and max 80, a width of 90 becomes 100.
        if (widths[c] < l.minWidth)
            widths[c] = l.minWidth;
        else if (l.maxWidth >= 1 && widths[c] > l.maxWidth)
            widths[c] = l.maxWidth;
    }
    return widths;
}

TRowSpan RowsToFit(bool allRows, int rowCount, int topRow, int rowsPerPage) {
    if (allRows) return {0, std::max(rowCount, 0)};
    const int first = std::clamp(topRow, 0, std::max(rowCount, 0));
    // With 50 rows, top row 45 and 10 rows per page, the span is {45, 5}; a top row past the end
    // gives a count of 0.
    return {first, std::clamp(rowsPerPage, 0, rowCount - first)};
}

}  // namespace ts
