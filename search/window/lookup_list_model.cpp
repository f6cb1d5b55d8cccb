/*
 * Maps each list row to an entry index held in shown_ and shows that entry's Name from the shared
 * entries table. SetShown swaps the whole index vector inside a model reset, so views drop every
 * row they knew before reading the new ones.
 */
#include "search/window/lookup_list_model.h"

namespace ts {

TLookupListModel::TLookupListModel(const TLookupEntries& entries, QObject* parent)
    : QAbstractListModel(parent), entries_(entries) {}

void TLookupListModel::SetShown(std::vector<int> entryIndices) {
    beginResetModel();
    shown_ = std::move(entryIndices);
    endResetModel();
}

const std::string& TLookupListModel::ShownText(int row) const {
    // Row goes to entry index, then to the entry's name. The row must be below ShownCount(), since
    // EntryIndex does no range check.
    return entries_.Entry(EntryIndex(row)).Name;
}

int TLookupListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : ShownCount();
}

QVariant TLookupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(ShownText(index.row()));
}

}  // namespace ts
