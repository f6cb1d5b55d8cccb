#pragma once
// The results list: a report-style view with whole-row selection that keeps its selection
// visible when it loses the focus and tells the window when the focus enters or leaves it.

#include <QTreeView>

namespace ts {

class TSearchListView : public QTreeView {
    Q_OBJECT

public:
    explicit TSearchListView(QWidget* parent = nullptr);

    // The rows that fit in the view's height, and the first one shown.
    int RowsPerPage() const;
    int TopRow() const;
    int RowHeight() const;

    // Typing in the list finds nothing: a virtual list would have to ask for every row.
    void keyboardSearch(const QString& search) override;

signals:
    void Entered();
    void Exited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace ts
