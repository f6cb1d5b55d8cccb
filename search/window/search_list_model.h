#pragma once
// The results list as a model: it holds a row count and the column captions only, and asks
// its row source for a row's texts when a view paints that row.

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

namespace ts {

// One row of a report list: its caption (column 0) and its sub-items (columns 1 on).
struct TListItem {
    std::string Caption;
    std::vector<std::string> SubItems;
};

class TSearchListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using TRowSource = std::function<TListItem(int row)>;

    TSearchListModel(TRowSource source, QObject* parent);

    void SetColumns(std::vector<std::string> captions);
    const std::vector<std::string>& Columns() const { return columns_; }
    // Like a virtual list's item count: the rows are asked for again.
    void SetRowCount(int rows);
    // One row less; the rows after it move up. removeData takes the row's data away while
    // the views are told of the removal.
    void RemoveRow(int row, const std::function<void()>& removeData);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TListItem& Item(int row) const;

    TRowSource source_;
    std::vector<std::string> columns_;
    int rows_ = 0;
    // A view asks for every cell of a row in turn; the row is fetched once.
    mutable int cachedRow_ = -1;
    mutable TListItem cached_;
};

}  // namespace ts
