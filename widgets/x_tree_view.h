#pragma once
// A tree view with optional three-state check boxes (independent per node or hierarchical),
// icon click and pointer-over-icon events, tool tips asked from the owner per node, right click
// selecting, and bold nodes. Nodes are TXTreeNode items.
//
// The check rules and their event order are the tree's own (not Qt's automatic tristate): the
// state lives in an item role of its own and the state image is drawn left of the icon.
// Dragging needs no drag object of the tree's making: Qt's drag carries its own.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QTreeWidget>
#include <functional>

namespace ts {

class TXTreeView;

// Check states of a node (its state image index); 0 is "no check box".
constexpr int csNoCheckbox = 0;
constexpr int csUnchecked = 1;
constexpr int csChecked = 2;
constexpr int csIndeterminate = 3;

class TXTreeNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Leaves the tree before the items below it go, so that handlers that run while it is
    // removed see it as being deleted.
    ~TXTreeNode() override;

    // The tree that shows the node, null when it is in none (or the tree is no TXTreeView).
    TXTreeView* Tree() const;

    // 1 unchecked, 2 checked, 3 indeterminate (also whenever the tree has no check boxes).
    int CheckState() const;
    // Sets or clears the bold text style; ignored while the node is being deleted.
    void SetBold(bool bold);
    bool IsBold() const;
    bool Deleting() const { return deleting_; }

    // Indexes into the tree's image list; -1 shows no image. The selected image is shown while
    // the node is selected (-1: the normal one).
    int ImageIndex() const;
    void SetImageIndex(int index);
    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    QVariant data(int column, int role) const override;

private:
    bool deleting_ = false;
};

enum TCheckboxesMode { cbmNone = 0, cbmIndependent = 1, cbmHierarchical = 2 };

class TXTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TXTreeView(QWidget* parent = nullptr);
    ~TXTreeView() override;

    // The node of an item of this tree (null for none, or for an item that is no TXTreeNode).
    static TXTreeNode* Node(QTreeWidgetItem* item);

    TCheckboxesMode Checkboxes() const { return checkboxes_; }
    // Turning check boxes on (or switching the mode) makes every node unchecked; turning them
    // off takes every node's check box away. No events either way.
    void SetCheckboxes(TCheckboxesMode mode);
    // Unchecked, unchecked, checked, indeterminate (index 0 is never shown); empty while the
    // tree has no check boxes. Disabled nodes are drawn with DisabledStateImages.
    const QList<QPixmap>& StateImages() const { return stateImages_; }
    const QList<QPixmap>& DisabledStateImages() const { return disabledStateImages_; }

    // Sets a node's state (csUnchecked, csChecked, csIndeterminate) with the events, pushing it
    // down the subtree and recomputing the parents in hierarchical mode. A null node is
    // ignored; the tree must have check boxes.
    void SetCheckState(QTreeWidgetItem* node, int state);
    // As TXTreeNode::CheckState; csIndeterminate for a null node.
    int CheckState(const QTreeWidgetItem* node) const;

    // The icons that nodes show by their image index.
    const QList<QIcon>& Images() const { return images_; }
    void SetImages(const QList<QIcon>& images);

    // Painting frozen between the two; nested pairs count.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    // Where a node's parts are, in viewport coordinates; empty when the node shows none (or is
    // not laid out, e.g. inside a collapsed parent).
    QRect StateImageRect(const QTreeWidgetItem* node) const;
    QRect IconRect(const QTreeWidgetItem* node) const;
    QRect TextRect(const QTreeWidgetItem* node) const;

    // Asked before a node is checked (check true) or unchecked; clearing canCheck refuses.
    std::function<void(TXTreeNode* node, bool check, bool& canCheck)> OnNodeCanCheck;
    // Just before a node is checked or unchecked.
    std::function<void(TXTreeNode* node, bool check)> OnNodeChecking;
    // After a node (and in hierarchical mode its subtree) got its state.
    std::function<void(TXTreeNode* node)> OnNodeChecked;
    // A mouse button went down on a node's icon.
    std::function<void(QTreeWidgetItem* node, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       int x, int y)>
        OnIconClick;
    // Every pointer move; node is the one whose icon is under the pointer, null otherwise.
    std::function<void(QTreeWidgetItem* node, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseOverIcon;
    // The Shift key went down (not on auto-repeat) or up while the tree had the focus.
    std::function<void()> OnShiftStateChanged;
    // The tool tip of the node under the pointer; tip starts as the node's text.
    std::function<void(QTreeWidgetItem* node, QString& tip)> OnInfoTip;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class TDelegate;
    friend class TDelegate;

    static int StateIndex(const QTreeWidgetItem* item);
    void SetStateIndex(QTreeWidgetItem* item, int index);
    void SetSubtreeStateIndex(QTreeWidgetItem* item, int index);
    void ApplyState(QTreeWidgetItem* item, int state);
    void RecomputeParents(QTreeWidgetItem* parent);
    void ToggleCheck(QTreeWidgetItem* item);
    bool ShowsStateImage(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* StateImageItemAt(const QPoint& pos) const;
    QRect CellPart(const QTreeWidgetItem* node, int part) const;
    QTreeWidgetItem* IconItemAt(const QPoint& pos) const;
    void NodesInserted(const QModelIndex& parent, int first, int last);

    TCheckboxesMode checkboxes_ = cbmNone;
    QList<QPixmap> stateImages_;
    QList<QPixmap> disabledStateImages_;
    QList<QIcon> images_;
    int updateCount_ = 0;
    // The press went to a check box or the right-click selection: its release is not a click.
    bool swallowRelease_ = false;
    TDelegate* delegate_;
};

}  // namespace ts
