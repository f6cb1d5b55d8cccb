/*
 * A table model that stores only the column captions and a row count, and gets a row's texts by
 * calling its row source. It keeps the last fetched row, so the cells of one row cost one call.
 * Every change to the columns, the count or the rows drops that cached row, because the same row
 * number may then stand for other data.
 */
#include "search/window/search_list_model.h"

namespace ts {

TSearchListModel::TSearchListModel(TRowSource source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

void TSearchListModel::SetColumns(std::vector<std::string> captions) {
    beginResetModel();
    columns_ = std::move(captions);
    // The cache is dropped because row numbers may mean other data after the reset.
    cachedRow_ = -1;
    endResetModel();
}

void TSearchListModel::SetRowCount(int rows) {
    beginResetModel();
    rows_ = rows;
    cachedRow_ = -1;
    endResetModel();
}

void TSearchListModel::RemoveRow(int row, const std::function<void()>& removeData) {
    if (row < 0 || row >= rows_) return;
    beginRemoveRows(QModelIndex(), row, row);
    // removeData runs between beginRemoveRows and endRemoveRows, so the source's data shrinks
    // while the views know a removal is under way. The source must lose exactly that row to stay
    // in step with rows_.
    removeData();
    --rows_;
    cachedRow_ = -1;
    endRemoveRows();
}

int TSearchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TSearchListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const TListItem& TSearchListModel::Item(int row) const {
    // Example: painting row 4 fetches it for column 0, and columns 1 onward reuse the same item.
    // Asking for row 5 replaces the cached row.
    if (row != cachedRow_) {
        cached_ = source_(row);
        cachedRow_ = row;
    }
    return cached_;
}

QVariant TSearchListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole) return {};
    const TListItem& item = Item(index.row());
    if (index.column() == 0) return QString::fromStdString(item.Caption);
    // Column 1 maps to SubItems[0]. checkIndex has already rejected negative columns.
    const auto sub = static_cast<std::size_t>(index.column() - 1);
    // A cell past the row's sub-items has no text at all (not even an empty one).
    if (sub >= item.SubItems.size()) return {};
    return QString::fromStdString(item.SubItems[sub]);
}

QVariant TSearchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return QString::fromStdString(columns_[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags TSearchListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows can be selected but never edited and never expanded.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace ts
