#pragma once
// Search in a tree: a dialog that lists the nodes of a tree whose captions hold the words typed
// in its filter box (bold: the node matches itself; normal: only something below it does) and
// returns the node chosen. Trees reach it through ITreeSource.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace ts {

class TXTreeNode;
class TXTreeView;

// A tree to search in. Elements are opaque to the dialog; null stands for the invisible root.
class ITreeSource {
public:
    virtual ~ITreeSource() = default;

    // The icons that the elements' image indexes refer to; empty for none.
    virtual QList<QIcon> Images() const = 0;
    // The caption (UTF-8); empty for the root.
    virtual std::string Text(const void* element) const = 0;
    // -1 for the root.
    virtual int ImageIndex(const void* element) const = 0;
    // The index-th child (from 0); of the root, the index-th top-level element. An index at or
    // beyond the count raises an error; a negative one is a programming error.
    virtual const void* Child(const void* parent, int index) const = 0;
    virtual int ChildCount(const void* parent) const = 0;
    // Whether the element and its subtree take part in the search.
    virtual bool Accept(const void* element) const = 0;
};

// A tree view's nodes as the source; the elements are its items.
class TTreeViewSearchSource : public ITreeSource {
public:
    explicit TTreeViewSearchSource(TXTreeView& tree) : tree_(tree) {}

    static const void* Element(const QTreeWidgetItem* item) { return item; }
    static QTreeWidgetItem* Item(const void* element);

    QList<QIcon> Images() const override;
    std::string Text(const void* element) const override;
    int ImageIndex(const void* element) const override;
    const void* Child(const void* parent, int index) const override;
    int ChildCount(const void* parent) const override;
    bool Accept(const void* element) const override;

private:
    TXTreeView& tree_;
};

// The dialog's copy of one element of the searched tree, with the marks of the current filter.
struct TNode {
    std::string Text;
    int ImageIndex = -1;
    const void* Element = nullptr;  // not owned; null for the root
    bool Visible = false;
    bool Matches = false;
    std::vector<std::unique_ptr<TNode>> Children;
};

class TSearchInTreeForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kRefreshDelayMs = 100;

    explicit TSearchInTreeForm(QWidget* parent = nullptr);
    ~TSearchInTreeForm() override;

    // Copies the source's tree, puts the filter text in the filter box (the caret goes to its
    // end once the events run) and lists the matching nodes, keepElement's node selected when
    // it is listed. The source is not used afterwards.
    void Open(const ITreeSource& source, const void* keepElement, const std::string& filterText);
    // Open, then the modal run: the element of the node chosen, null when cancelled.
    const void* Execute(const ITreeSource& source, const void* keepElement,
                        const std::string& filterText);

    // The element of the selected node; null when none is selected.
    const void* SelectedElement() const;
    const TNode& Root() const { return *root_; }

    TXTreeView* SearchTree() const { return searchTree_; }
    QLineEdit* Filter() const { return filter_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    // True until the first pause in typing has refreshed the list.
    bool RefreshDelayed() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Mirror(const ITreeSource& source, const void* element, TNode& node);
    void Refresh(const void* keepElement);
    void FilterChange();
    void RefreshTimerTimer();
    void OkButtonClick();
    void CenterOnMainWindow();

    std::unique_ptr<TNode> root_;
    TXTreeView* searchTree_;
    QLabel* filterLabel_;
    QLineEdit* filter_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QTimer* refreshTimer_;
    bool centered_ = false;
};

// Lets the user pick a node of tree by the words of its caption (starting with filterText); the
// node picked becomes tree's selected node, scrolled into view. Null when cancelled.
TXTreeNode* SelectInTree(TXTreeView& tree, const std::string& filterText);

}  // namespace ts
