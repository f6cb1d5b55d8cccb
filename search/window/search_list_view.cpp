/*
 * A tree view set up as a flat, read-only table with single, whole-row selection, a fixed header
 * and uniform row heights. Its inactive palette copies the active highlight colours, so the
 * selected row looks the same without the focus. Focus changes are reported as Entered and Exited
 * after the base class has handled them.
 */
#include "search/window/search_list_view.h"

#include <QHeaderView>

namespace ts {

TSearchListView::TSearchListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Rows are measured once, not one by one: the list may hold a million of them.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(false);
    QPalette p = palette();
    // Only the Inactive group is overwritten, with the Active group's highlight colours.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    setPalette(p);
}

int TSearchListView::RowHeight() const {
    const QModelIndex first = model() ? model()->index(0, 0) : QModelIndex();
    // The first row's height stands for all rows. An empty model, or no model, falls back to the
    // font height plus 4.
    const int height = first.isValid() ? rowHeight(first) : 0;
    return height > 0 ? height : fontMetrics().height() + 4;
}

// Rounds down: a 100-pixel viewport with 20-pixel rows gives 5, and a partly shown row is not
// counted.
int TSearchListView::RowsPerPage() const { return viewport()->height() / RowHeight(); }

int TSearchListView::TopRow() const {
    const QModelIndex top = indexAt(QPoint(0, 0));
    // When no row is at the viewport's top-left, as in an empty list, row 0 is reported.
    return top.isValid() ? top.row() : 0;
}

void TSearchListView::keyboardSearch(const QString&) {}

void TSearchListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    emit Entered();
}

void TSearchListView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    emit Exited();
}

}  // namespace ts
