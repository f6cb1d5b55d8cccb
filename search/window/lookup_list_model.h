#pragma once
// The drop-down list of a lookup combo box as a model over the indices of the shown entries:
// filtering a table of 100,000 names swaps one vector of indices, not 100,000 items.

#include <QAbstractListModel>
#include <string>
#include <vector>

#include "search/lookup_entries.h"

namespace ts {

class TLookupListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // entries must outlive the model.
    TLookupListModel(const TLookupEntries& entries, QObject* parent);

    // The entries shown, by their index in the entries; resets the model.
    void SetShown(std::vector<int> entryIndices);
    int ShownCount() const { return static_cast<int>(shown_.size()); }
    int EntryIndex(int row) const { return shown_[static_cast<std::size_t>(row)]; }
    const std::string& ShownText(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const TLookupEntries& entries_;
    std::vector<int> shown_;
};

}  // namespace ts
