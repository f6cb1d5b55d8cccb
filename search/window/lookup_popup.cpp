/*
 * Shows a model in a list view inside a frameless tool-tip window that is never activated. It
 * sizes that window to a number of rows and places it under or above its box. Moving the mouse
 * over a row highlights it and reports it through RowHovered, and a click reports the row through
 * RowClicked. The box moves the highlight with Highlight, reads it back with Highlighted and uses
 * PageRows as the step for page keys.
 */
#include "search/window/lookup_popup.h"

#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace ts {

TLookupPopup::TLookupPopup(QAbstractItemModel* model, QWidget* box)
    // A tool-tip window is neither activated nor given the focus when it shows.
    : QFrame(box, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    view_ = new QListView(this);
    view_->setModel(model);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setFrameShape(QFrame::NoFrame);
    // Without uniform sizes the view would measure every row of a large table.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // entered is only emitted while mouse tracking is on, so hovering depends on this line.
    view_->setMouseTracking(true);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(view_);
    // The row is highlighted before RowHovered is emitted, so a handler that calls Highlighted
    // sees the hovered row.
    connect(view_, &QListView::entered, this, [this](const QModelIndex& index) {
        Highlight(index.row());
        emit RowHovered(index.row());
    });
    connect(view_, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit RowClicked(index.row()); });
}

int TLookupPopup::RowHeight() const {
    // With uniform item sizes, the first row's hint stands for every row. With no rows, or no
    // usable hint, the height falls back to the font height plus 2.
    const int hint = view_->model()->rowCount() > 0 ? view_->sizeHintForRow(0) : -1;
    return hint > 0 ? hint : view_->fontMetrics().height() + 2;
}

void TLookupPopup::ShowUnder(QWidget* box, int lines) {
    // Example: 5 lines of 18 pixels give 5*18+2 = 92; the 2 matches the one-pixel layout margins
    // above and below the view. Zero or negative lines still give one row.
    const int height = std::max(lines, 1) * RowHeight() + 2;
    QPoint at = box->mapToGlobal(QPoint(0, box->height()));
    if (const QScreen* screen = box->screen()) {
        const QRect room = screen->availableGeometry();
        // The list moves above the box only when it overflows the screen's bottom and still fits
        // above the box; otherwise it stays below.
        if (at.y() + height > room.bottom() && at.y() - box->height() - height >= room.top())
            at.setY(at.y() - box->height() - height);
    }
    setGeometry(QRect(at, QSize(box->width(), height)));
    if (!isVisible()) show();
}

int TLookupPopup::Highlighted() const {
    const QModelIndex current = view_->currentIndex();
    // A current index that is no longer selected, as after the selection is cleared, counts as no
    // highlight.
    return current.isValid() && view_->selectionModel()->isSelected(current) ? current.row() : -1;
}

void TLookupPopup::Highlight(int row) {
    const QModelIndex index = view_->model()->index(row, 0);
    // An out-of-range row, such as -1, clears the highlight instead.
    if (!index.isValid()) {
        view_->selectionModel()->clear();
        return;
    }
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(index);
}

int TLookupPopup::PageRows() const {
    // Both max calls keep out a division by zero and a zero-row page: a 100-pixel viewport with
    // 18-pixel rows gives 5.
    return std::max(1, view_->viewport()->height() / std::max(RowHeight(), 1));
}

}  // namespace ts
