/*
 * Implements a tree widget with painted check boxes: each item's check state is an integer under a
 * private data role. The delegate draws the matching pixmap at the left of the first column and
 * shifts the cell's rest right, and the mouse and key handlers hit-test that area to toggle it. In
 * hierarchical mode a change goes down to the children through ApplyState, and the parents' states
 * are then recomputed upward. Icons come from the view's image list by each node's index, and the
 * On... callbacks report checks, icon clicks, pointer moves, Shift and tool tips.
 */
#include "widgets/x_tree_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <exception>

#include "platform/errors.h"
#include "widgets/dll_form.h"

namespace ts {
namespace {

// Item roles of the tree's own data; far from Qt::UserRole, which the tree's users keep.
constexpr int kStateRole = Qt::UserRole + 0x7101;
// The image index and selected-image index live as item data in column 0; when unset, the
// accessors read -1.
constexpr int kImageIndexRole = Qt::UserRole + 0x7102;
constexpr int kSelectedIndexRole = Qt::UserRole + 0x7103;

constexpr int kStateImageSize = 16;
// The state image sits this far into the first column and takes this much of its width.
constexpr int kStateImageLeft = 1;
// 19 pixels: 1 of margin, the 16-pixel image and 2 after it; paint, sizeHint and CellPart all
// shift by this.
constexpr int kStateImageWidth = kStateImageLeft + kStateImageSize + 2;

const char* const kUnit = "xTreeView";

// The check box images are drawn at run time in two colour sets, one for enabled cells and one for
// disabled; only checked and indeterminate add a mark to the empty box.
QPixmap DrawStateImage(int state, bool enabled) {
    QPixmap image(kStateImageSize, kStateImageSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor frame = enabled ? QColor(51, 51, 51) : QColor(160, 160, 160);
    const QColor face = enabled ? QColor(255, 255, 255) : QColor(236, 236, 236);
    const QColor mark = enabled ? QColor(0, 0, 0) : QColor(160, 160, 160);
    // The classic 13-pixel box, one pixel in from the top left.
    painter.fillRect(QRect(1, 1, 13, 13), face);
    painter.setPen(frame);
    painter.drawRect(QRect(1, 1, 12, 12));
    if (state == csChecked) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(mark, 2.0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        QPainterPath tick;
        tick.moveTo(4.5, 7.5);
        tick.lineTo(6.5, 9.5);
        tick.lineTo(10.5, 4.5);
        painter.drawPath(tick);
    } else if (state == csIndeterminate) {
        painter.fillRect(QRect(4, 4, 7, 7), enabled ? QColor(96, 96, 96) : QColor(200, 200, 200));
    }
    return image;
}

// The list is indexed by the stored state index, which is why the entry for no check box still has
// to fill position 0.
QList<QPixmap> DrawStateImages(bool enabled) {
    // Index 0 is never shown: it stands for "no check box".
    return {DrawStateImage(csUnchecked, enabled), DrawStateImage(csUnchecked, enabled),
            DrawStateImage(csChecked, enabled), DrawStateImage(csIndeterminate, enabled)};
}

// Centres the image vertically: a cell at top 100 with height 24 gives an image top of 104, one
// pixel right of the cell's left edge.
QRect StateImageRectIn(const QRect& cell) {
    return QRect(cell.left() + kStateImageLeft, cell.top() + (cell.height() - kStateImageSize) / 2,
                 kStateImageSize, kStateImageSize);
}

// Freezes the tree's painting for a scope, also when the scope is left by an error.
class TUpdateGuard {
public:
    // BeginUpdate and EndUpdate count their nesting, so guards may be stacked and painting resumes
    // with the outermost one.
    explicit TUpdateGuard(TXTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TUpdateGuard() { tree_.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TXTreeView& tree_;
};

// Pre-order over the whole subtree, root excluded; SetSubtreeStateIndex adds the root itself.
void ForEachItem(QTreeWidgetItem* root, const std::function<void(QTreeWidgetItem*)>& action) {
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        action(child);
        ForEachItem(child, action);
    }
}

enum class TCellPart { Icon, Text };

QRect CellPartRect(const TXTreeView& view, const QStyleOptionViewItem& option, TCellPart part) {
    if (part == TCellPart::Icon) {
        // Without a decoration the icon rect is empty, so IconItemAt never reports a node that has
        // no icon.
        if (!(option.features & QStyleOptionViewItem::HasDecoration)) return {};
        return view.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &view);
    }
    return view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
}

}  // namespace

// Paints the state image left of the icon and makes room for it.
class TXTreeView::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TXTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QTreeWidgetItem* item = view_->itemFromIndex(index);
        // Other columns and nodes without a check box are painted unchanged.
        if (index.column() != 0 || !view_->ShowsStateImage(item)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool enabled = (option.state & QStyle::State_Enabled) != 0;
        const QList<QPixmap>& images = enabled ? view_->stateImages_ : view_->disabledStateImages_;
        const int state = StateIndex(item);
        // A state with no pixmap draws nothing, but the cell is still shifted so the text keeps
        // its place.
        if (state >= 0 && state < images.size())
            painter->drawPixmap(StateImageRectIn(option.rect).topLeft(), images.at(state));
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(rest.rect.left() + kStateImageWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 0 && view_->ShowsStateImage(view_->itemFromIndex(index))) {
            // The column width includes the image, and rows grow to at least the image height.
            size.rwidth() += kStateImageWidth;
            size.setHeight(std::max(size.height(), kStateImageSize));
        }
        return size;
    }

    // The option a cell is painted with, for finding its icon and text.
    void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
        // initStyleOption is protected; CellPart needs the very option that paint uses.
        initStyleOption(option, index);
    }

private:
    TXTreeView* view_;
};

TXTreeNode::~TXTreeNode() {
    // Marks the node so that SetBold does nothing while it is torn down, then takes it out of its
    // parent or out of the tree's top level.
    deleting_ = true;
    if (QTreeWidgetItem* owner = parent()) {
        owner->removeChild(this);
    } else if (QTreeWidget* tree = treeWidget()) {
        const int index = tree->indexOfTopLevelItem(this);
        if (index >= 0) tree->takeTopLevelItem(index);
    }
}

// Null when the node is in no tree or in a tree of another class.
TXTreeView* TXTreeNode::Tree() const { return dynamic_cast<TXTreeView*>(treeWidget()); }

int TXTreeNode::CheckState() const {
    const TXTreeView* tree = Tree();
    // A node outside a TXTreeView reads as indeterminate.
    return tree ? tree->CheckState(this) : csIndeterminate;
}

void TXTreeNode::SetBold(bool bold) {
    if (deleting_) return;
    // Only the weight is set: the rest of the font follows the tree's.
    QFont font = QTreeWidgetItem::font(0);
    // Skips setFont when the node already has its own font of that weight, so no needless data
    // change is reported; a node without a font role always gets one set.
    if (IsBold() == bold && QTreeWidgetItem::data(0, Qt::FontRole).isValid()) return;
    font.setBold(bold);
    setFont(0, font);
}

bool TXTreeNode::IsBold() const {
    // Without a font of its own a node counts as not bold, whatever the tree's font.
    return QTreeWidgetItem::data(0, Qt::FontRole).isValid() && QTreeWidgetItem::font(0).bold();
}

int TXTreeNode::ImageIndex() const {
    const QVariant index = QTreeWidgetItem::data(0, kImageIndexRole);
    return index.isValid() ? index.toInt() : -1;
}

void TXTreeNode::SetImageIndex(int index) { setData(0, kImageIndexRole, index); }

int TXTreeNode::SelectedIndex() const {
    const QVariant index = QTreeWidgetItem::data(0, kSelectedIndexRole);
    return index.isValid() ? index.toInt() : -1;
}

void TXTreeNode::SetSelectedIndex(int index) { setData(0, kSelectedIndexRole, index); }

QVariant TXTreeNode::data(int column, int role) const {
    QVariant value = QTreeWidgetItem::data(column, role);
    // Only column 0's icon is derived, and only when no icon was set on the item directly.
    if (column != 0 || role != Qt::DecorationRole || value.isValid()) return value;
    const TXTreeView* tree = Tree();
    if (!tree) return value;
    int index = ImageIndex();
    // The selected index is used whenever it is set and the node is selected, with no fallback:
    // image index 2, selected index 5 and four images give a selected node no icon at all.
    if (SelectedIndex() >= 0 && isSelected()) index = SelectedIndex();
    if (index < 0 || index >= tree->Images().size()) return value;
    return tree->Images().at(index);
}

TXTreeView::TXTreeView(QWidget* parent) : QTreeWidget(parent), delegate_(new TDelegate(this)) {
    // The delegate is parented to the view, which owns it.
    setItemDelegate(delegate_);
    setHeaderHidden(true);
    setColumnCount(1);
    // Pointer moves over the icons are reported with no button held, too.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Every inserted row, whoever adds it, goes through NodesInserted so that it gets a check
    // state.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TXTreeView::NodesInserted);
}

TXTreeView::~TXTreeView() = default;

// Null for items that are plain QTreeWidgetItems.
TXTreeNode* TXTreeView::Node(QTreeWidgetItem* item) { return dynamic_cast<TXTreeNode*>(item); }

int TXTreeView::StateIndex(const QTreeWidgetItem* item) {
    // An item with no state stored reads as 0.
    return item->data(0, kStateRole).toInt();
}

void TXTreeView::SetStateIndex(QTreeWidgetItem* item, int index) {
    // State 0 is kept as no data at all, and an unchanged state is not written again, which saves
    // a data change and a repaint.
    if (StateIndex(item) == index && item->data(0, kStateRole).isValid() == (index != 0)) return;
    item->setData(0, kStateRole, index == 0 ? QVariant() : QVariant(index));
}

void TXTreeView::SetSubtreeStateIndex(QTreeWidgetItem* item, int index) {
    SetStateIndex(item, index);
    ForEachItem(item, [this, index](QTreeWidgetItem* child) { SetStateIndex(child, index); });
}

void TXTreeView::SetCheckboxes(TCheckboxesMode mode) {
    // Any change of mode into a check box mode resets every node to unchecked, so switching
    // between two such modes loses all checks.
    if (mode == checkboxes_) return;
    TUpdateGuard freeze(*this);
    checkboxes_ = mode;
    if (mode != cbmNone) {
        stateImages_ = DrawStateImages(true);
        disabledStateImages_ = DrawStateImages(false);
        ForEachItem(invisibleRootItem(),
                    [this](QTreeWidgetItem* item) { SetStateIndex(item, csUnchecked); });
    } else {
        ForEachItem(invisibleRootItem(),
                    [this](QTreeWidgetItem* item) { SetStateIndex(item, csNoCheckbox); });
        stateImages_.clear();
        disabledStateImages_.clear();
    }
    // The first column got or lost the state image's width.
    scheduleDelayedItemsLayout();
}

int TXTreeView::CheckState(const QTreeWidgetItem* node) const {
    // A node without a check box, or any state other than the two plain ones, reads as
    // indeterminate, as does every node when check boxes are off.
    if (!node || checkboxes_ == cbmNone) return csIndeterminate;
    const int index = StateIndex(node);
    return index == csUnchecked || index == csChecked ? index : csIndeterminate;
}

void TXTreeView::SetCheckState(QTreeWidgetItem* node, int state) {
    // Calling this with check boxes off throws; a null node passes both checks and then does
    // nothing.
    if (checkboxes_ == cbmNone)
        throw EAssertionFailed("Invalid use XTreeView, checkboxes disabled", kUnit, __LINE__);
    TS_ASSERT(state == csUnchecked || state == csChecked || state == csIndeterminate, kUnit);
    if (!node) return;
    TUpdateGuard freeze(*this);
    ApplyState(node, state);
    // Parents are recomputed from the changed node's parent upward, after its whole subtree has
    // been set.
    if (checkboxes_ == cbmHierarchical) RecomputeParents(node->parent());
}

void TXTreeView::ApplyState(QTreeWidgetItem* item, int state) {
    // Node is null for items that are not TXTreeNodes, and the handlers receive that null.
    TXTreeNode* node = Node(item);
    // Indeterminate is set without asking: OnNodeCanCheck and OnNodeChecking are called only for
    // checked and unchecked.
    if (state != csIndeterminate) {
        bool canCheck = true;
        if (OnNodeCanCheck) OnNodeCanCheck(node, state == csChecked, canCheck);
        // A refusal leaves this node and its whole subtree unchanged and reports nothing; in
        // hierarchical mode a refused child keeps its state while its siblings change.
        if (!canCheck) return;
        if (OnNodeChecking) OnNodeChecking(node, state == csChecked);
    }
    SetStateIndex(item, state);
    // The node reports its change even when a handler below it failed; the error goes on.
    std::exception_ptr error;
    if (checkboxes_ == cbmHierarchical) {
        try {
            // An error from a child's handler stops the loop, so later children keep their old
            // state, yet this node's OnNodeChecked still runs before the error is rethrown.
            for (int i = 0; i < item->childCount(); ++i) ApplyState(item->child(i), state);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (OnNodeChecked) OnNodeChecked(node);
    if (error) std::rethrow_exception(error);
}

void TXTreeView::RecomputeParents(QTreeWidgetItem* parent) {
    // Walks up to the top-level node; a top-level node's parent is null, so changing one
    // recomputes nothing. Parents are set directly, without calling any handler.
    for (QTreeWidgetItem* p = parent; p; p = p->parent()) {
        int checked = 0;
        bool mixed = false;
        for (int i = 0; i < p->childCount(); ++i) {
            // Any indeterminate child, or one without a check box, settles the parent as
            // indeterminate at once.
            const int state = CheckState(p->child(i));
            if (state == csIndeterminate) {
                mixed = true;
                break;
            }
            if (state == csChecked) ++checked;
        }
        int state = csIndeterminate;
        // Example: three children with two checked give indeterminate, all three checked give
        // checked, and none checked gives unchecked.
        if (!mixed && checked == p->childCount()) state = csChecked;
        if (!mixed && checked == 0) state = csUnchecked;
        SetStateIndex(p, state);
    }
}

void TXTreeView::ToggleCheck(QTreeWidgetItem* item) {
    // The user's click or key: an error of a handler is shown, it must not leave the event.
    try {
        // Anything but checked, indeterminate included, becomes checked; only std::exception is
        // caught here.
        SetCheckState(item, CheckState(item) == csChecked ? csUnchecked : csChecked);
    } catch (const std::exception& e) {
        QMessageBox::critical(window(), TDllForm::ApplicationTitle(),
                              QString::fromUtf8(e.what()));
    }
}

void TXTreeView::NodesInserted(const QModelIndex& parent, int first, int last) {
    if (checkboxes_ == cbmNone) return;
    QTreeWidgetItem* owner = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
    if (!owner) return;
    // Each inserted node and its subtree is reset to unchecked, whatever state it carried; rows
    // beyond the owner's children are skipped.
    for (int row = first; row <= last && row < owner->childCount(); ++row)
        SetSubtreeStateIndex(owner->child(row), csUnchecked);
    // Top-level insertions have no parent node to recompute.
    if (checkboxes_ == cbmHierarchical && parent.isValid()) RecomputeParents(owner);
}

void TXTreeView::SetImages(const QList<QIcon>& images) {
    // Icons are looked up in this list by index when painted; the layout is redone because row
    // sizes depend on the icons.
    images_ = images;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TXTreeView::BeginUpdate() {
    // Only the outermost call switches painting off; an EndUpdate without a matching BeginUpdate
    // is ignored.
    if (updateCount_++ == 0) setUpdatesEnabled(false);
}

void TXTreeView::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) setUpdatesEnabled(true);
}

bool TXTreeView::ShowsStateImage(const QTreeWidgetItem* item) const {
    return item && checkboxes_ != cbmNone && StateIndex(item) != csNoCheckbox;
}

QRect TXTreeView::StateImageRect(const QTreeWidgetItem* node) const {
    if (!ShowsStateImage(node)) return {};
    // visualRect is empty for a node that is not laid out, such as one under a collapsed parent,
    // and then no rect is returned.
    const QRect cell = visualRect(indexFromItem(node, 0));
    if (!cell.isValid()) return {};
    return StateImageRectIn(cell);
}

QRect TXTreeView::CellPart(const QTreeWidgetItem* node, int part) const {
    if (!node) return {};
    const QModelIndex index = indexFromItem(node, 0);
    const QRect cell = visualRect(index);
    if (!cell.isValid()) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;
    option.rect = cell;
    // Rebuilds the option that paint works with, shift included, so the icon and text rects match
    // what is drawn.
    if (ShowsStateImage(node)) option.rect.setLeft(option.rect.left() + kStateImageWidth);
    delegate_->InitOption(&option, index);
    return CellPartRect(*this, option, static_cast<TCellPart>(part));
}

QRect TXTreeView::IconRect(const QTreeWidgetItem* node) const {
    return CellPart(node, static_cast<int>(TCellPart::Icon));
}

QRect TXTreeView::TextRect(const QTreeWidgetItem* node) const {
    return CellPart(node, static_cast<int>(TCellPart::Text));
}

QTreeWidgetItem* TXTreeView::StateImageItemAt(const QPoint& pos) const {
    if (checkboxes_ == cbmNone) return nullptr;
    // Only a point inside the node's check box image counts, not the rest of the row.
    QTreeWidgetItem* item = itemAt(pos);
    return item && StateImageRect(item).contains(pos) ? item : nullptr;
}

QTreeWidgetItem* TXTreeView::IconItemAt(const QPoint& pos) const {
    QTreeWidgetItem* item = itemAt(pos);
    return item && IconRect(item).contains(pos) ? item : nullptr;
}

void TXTreeView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // stateItem is non-null only when check boxes are on and the press hit one.
    QTreeWidgetItem* stateItem = StateImageItemAt(pos);
    QTreeWidgetItem* iconItem = IconItemAt(pos);
    swallowRelease_ = false;
    // A right press and a check box press both bypass the base class, so neither starts a
    // selection or expands; the release is swallowed to match.
    if (event->button() == Qt::RightButton) {
        // The context menu that follows is about the node under the pointer, or about none.
        if (QTreeWidgetItem* item = itemAt(pos)) {
            setCurrentItem(item);
        } else {
            clearSelection();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        swallowRelease_ = true;
        event->accept();
    } else if (stateItem) {
        swallowRelease_ = true;
        event->accept();
    } else {
        QTreeWidget::mousePressEvent(event);
    }
    // The toggle and OnIconClick come after the press was handled, for any button, the right
    // button included.
    if (stateItem) ToggleCheck(stateItem);
    if (iconItem && OnIconClick)
        OnIconClick(iconItem, event->button(), event->modifiers(), pos.x(), pos.y());
}

void TXTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click on a check box is one more toggle, not an expand or an activation.
    if (QTreeWidgetItem* stateItem = StateImageItemAt(event->position().toPoint())) {
        // The base double-click is skipped, and the release that follows is swallowed.
        swallowRelease_ = true;
        event->accept();
        ToggleCheck(stateItem);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TXTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // Swallows one release only; the flag is cleared here and at every press.
    if (swallowRelease_) {
        swallowRelease_ = false;
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void TXTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (StateImageItemAt(pos)) {
        // A pointing-hand cursor marks the check box.
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    // Called on every move, with a null node when the pointer is not over an icon; mouse tracking
    // makes this happen with no button held, too.
    if (OnMouseOverIcon) OnMouseOverIcon(IconItemAt(pos), event->modifiers(), pos.x(), pos.y());
    // A button held since a press the tree took for itself selects nothing while dragged.
    if (swallowRelease_ && event->buttons() != Qt::NoButton) return;
    QTreeWidget::mouseMoveEvent(event);
}

void TXTreeView::keyPressEvent(QKeyEvent* event) {
    // Shift press and release both notify; auto-repeats are excluded.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat() && OnShiftStateChanged)
        OnShiftStateChanged();
    // Space toggles the first selected node when check boxes are on; with none selected, the key
    // goes to the base class.
    if (event->key() == Qt::Key_Space && checkboxes_ != cbmNone) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        if (!selected.isEmpty()) {
            event->accept();
            ToggleCheck(selected.first());
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TXTreeView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat() && OnShiftStateChanged)
        OnShiftStateChanged();
    QTreeWidget::keyReleaseEvent(event);
}

bool TXTreeView::viewportEvent(QEvent* event) {
    // Without an OnInfoTip handler, tool tips are left to the base class.
    if (event->type() != QEvent::ToolTip || !OnInfoTip) return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = itemAt(help->pos());
    if (!item) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The caption is the default tip; the handler may change it, and an empty tip hides any tip
    // shown.
    QString tip = item->text(0);
    OnInfoTip(item, tip);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QRect textRect = TextRect(item);
    // Falls back to the whole item rect when the text rect is empty; the tip stays up while the
    // pointer is inside that rect.
    if (textRect.isEmpty()) textRect = visualItemRect(item);
    // Qt moves the tip below the pointer's size from the point given: the text's top left.
    QToolTip::showText(viewport()->mapToGlobal(textRect.topLeft()), tip, viewport(), textRect);
    return true;
}

}  // namespace ts
