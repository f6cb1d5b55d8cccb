/*
 * Wraps QTreeWidget as a flat, single-selection list whose rows carry a caller's pointer in column
 * 0's data. FillListView rebuilds all rows from a vector of objects and restores the focus by
 * object rather than by row, since the rows are new.
 */
#include "widgets/x_list_view.h"

#include <QHeaderView>

namespace ts {
namespace {

// The pointer is stored as a quintptr under this role of column 0 and read back by RowObject.
constexpr int kObjectRole = Qt::UserRole;

}  // namespace

TXListView::TXListView(TViewStyle style, QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    if (style == vsList) {
        setHeaderHidden(true);
        setColumnCount(1);
    }
    // Both signals feed RowsChanged, so one click that moves focus and selection together can emit
    // it twice.
    connect(this, &QTreeWidget::currentItemChanged, this, &TXListView::RowsChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TXListView::RowsChanged);
}

void TXListView::SetColumns(const QStringList& captions, const std::vector<int>& widths) {
    setColumnCount(static_cast<int>(captions.size()));
    setHeaderLabels(captions);
    // Widths beyond the captions are ignored; columns with no width keep their default.
    for (int i = 0; i < static_cast<int>(widths.size()) && i < captions.size(); ++i)
        setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void* TXListView::RowObject(const QTreeWidgetItem* row) {
    if (!row) return nullptr;
    return reinterpret_cast<void*>(row->data(0, kObjectRole).value<quintptr>());
}

QTreeWidgetItem* TXListView::AddRow(void* object, const QStringList& texts) {
    auto* row = new QTreeWidgetItem(this, texts);
    row->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    return row;
}

void TXListView::FocusRow(QTreeWidgetItem* row, bool select) {
    const QModelIndex index = row ? indexFromItem(row) : QModelIndex();
    if (select) {
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // NoUpdate moves only the current index; a null row makes the index invalid, leaving no
        // focused row.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (row) scrollToItem(row);
}

QTreeWidgetItem* TXListView::RowOfObject(const void* object) const {
    // Linear scan; when one object sits in several rows, the first of them is returned.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (RowObject(topLevelItem(i)) == object) return topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TXListView::SelectedRow() const {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void FillListView(TXListView& list, const std::vector<void*>& objects,
                  const std::function<QStringList(void*)>& captions, void* key, bool select) {
    // The old focus has to be read before clear destroys the rows. Example: objects a, b, c with b
    // focused and key null keep b focused; if b is not among them, a gets the focus.
    if (!key) key = list.FocusedObject();
    {
        // The rows' objects may be gone already: nobody may look at the old rows now.
        const QSignalBlocker quiet(&list);
        list.clear();
        for (void* object : objects) list.AddRow(object, captions(object));
    }
    QTreeWidgetItem* focus = key ? list.RowOfObject(key) : nullptr;
    if (!focus && list.RowCount() > 0) focus = list.Row(0);
    list.FocusRow(focus, select);
}

}  // namespace ts
