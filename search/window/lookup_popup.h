#pragma once
// The drop-down list of a lookup combo box. It never takes the keyboard focus, so the user goes
// on typing in the box while the list is open; the box moves the highlight for the arrow keys.

#include <QFrame>

class QAbstractItemModel;
class QListView;

namespace ts {

class TLookupPopup : public QFrame {
    Q_OBJECT

public:
    // A window of its own, destroyed with its box.
    TLookupPopup(QAbstractItemModel* model, QWidget* box);

    QListView* View() const { return view_; }
    int RowHeight() const;
    // Places the list under the box (above it when the screen has no room below), lines rows
    // tall, and shows it.
    void ShowUnder(QWidget* box, int lines);

    // The highlighted row, -1 for none.
    int Highlighted() const;
    void Highlight(int row);
    int PageRows() const;

signals:
    // The mouse moved over a row or clicked one.
    void RowHovered(int row);
    void RowClicked(int row);

private:
    QListView* view_;
};

}  // namespace ts
