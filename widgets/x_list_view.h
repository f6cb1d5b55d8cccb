#pragma once
// The administration dialogs' list view: a read-only list whose rows each hold one object of
// the caller's (not owned), in report mode (columns with a header) or list mode (captions only).
// The focused row is the view's current item; selecting is separate from focusing, and the
// selection stays visible when the list loses the keyboard focus.
//
// The platform's list view needed one message of its header dropped (a wide-character request
// for item texts); Qt's header asks the model for its own texts only, so nothing is dropped here.

#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace ts {

class TXListView : public QTreeWidget {
    Q_OBJECT

public:
    enum TViewStyle { vsReport, vsList };

    explicit TXListView(TViewStyle style, QWidget* parent = nullptr);

    // Report mode: the column captions and widths in pixels.
    void SetColumns(const QStringList& captions, const std::vector<int>& widths);

    // The object a row holds; null for no row.
    static void* RowObject(const QTreeWidgetItem* row);
    QTreeWidgetItem* AddRow(void* object, const QStringList& texts);
    // Null when no row is focused.
    QTreeWidgetItem* FocusedRow() const { return currentItem(); }
    void* FocusedObject() const { return RowObject(currentItem()); }
    // Focuses the row (null: no row) without touching the selection; with select it is also
    // the one selected row.
    void FocusRow(QTreeWidgetItem* row, bool select);
    QTreeWidgetItem* RowOfObject(const void* object) const;
    int RowCount() const { return topLevelItemCount(); }
    QTreeWidgetItem* Row(int index) const { return topLevelItem(index); }
    // The selected row (single selection); null when none.
    QTreeWidgetItem* SelectedRow() const;

signals:
    // The focused row changed, or the selection did: the dialogs' "change notification".
    void RowsChanged();
};

// Refills the list with one row per object, in order, each with the texts that captions gives
// for it. The focused row becomes the row of key (when key is null, of the object focused
// before), else the first row, else none; with select it is also selected.
void FillListView(TXListView& list, const std::vector<void*>& objects,
                  const std::function<QStringList(void*)>& captions, void* key, bool select);

}  // namespace ts
