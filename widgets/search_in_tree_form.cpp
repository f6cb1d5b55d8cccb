/*
 * Runs a filtered search over any tree that ITreeSource describes. Open copies the source into
 * TNode mirrors under root_. Refresh then marks the mirrors whose text matches the filter words,
 * rebuilds the result list from the visible ones and picks a selection. Each result item holds a
 * raw pointer to its mirror, and each mirror holds its source element, so SelectedElement maps the
 * chosen item back to the source. TTreeViewSearchSource presents a TXTreeView's items as elements,
 * and SelectInTree runs the dialog over such a tree and selects the picked item in it.
 */
#include "widgets/search_in_tree_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/errors.h"
#include "widgets/dll_form.h"
#include "widgets/words_filter.h"
#include "widgets/x_tree_view.h"

namespace ts {
namespace {

const char* const kUnit = "SelectInTreeView";

// The mirror node that a result item shows.
constexpr int kNodeRole = Qt::UserRole;

const TNode* NodeOfItem(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // The pointer is valid only while root_ holds that mirror. Open and the destructor clear the
    // result items before the mirrors they point into.
    return reinterpret_cast<const TNode*>(item->data(0, kNodeRole).value<quintptr>());
}

void MarkNodes(TNode& parent, const TWordsFilter& filter) {
    for (const std::unique_ptr<TNode>& child : parent.Children) {
        // Children are marked first, and then visibility is read from the grandchildren just
        // marked. A node is visible when it or any descendant matches.
        child->Matches = filter.Matches(child->Text);
        MarkNodes(*child, filter);
        child->Visible = child->Matches ||
                         std::any_of(child->Children.begin(), child->Children.end(),
                                     [](const auto& grandchild) { return grandchild->Visible; });
    }
}

void AddVisibleNodes(const TNode& parent, QTreeWidgetItem* parentItem) {
    for (const std::unique_ptr<TNode>& child : parent.Children) {
        if (!child->Visible) continue;
        // Only visible mirrors become items, so a parent without its own match still appears, not
        // bold, to hold its matching children.
        auto* item = new TXTreeNode(parentItem);
        item->setText(0, QString::fromStdString(child->Text));
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        item->SetImageIndex(child->ImageIndex);
        item->SetSelectedIndex(child->ImageIndex);
        item->SetBold(child->Matches);
        AddVisibleNodes(*child, item);
        // Expanded after its children are added, so every listed match shows without the user
        // expanding anything.
        item->setExpanded(true);
    }
}

QTreeWidgetItem* ItemOfElement(QTreeWidgetItem* parent, const void* element) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const TNode* node = NodeOfItem(child);
        if (node && node->Element == element) return child;
        if (QTreeWidgetItem* found = ItemOfElement(child, element)) return found;
    }
    return nullptr;
}

// Descendants before the node: a matching map whose layers match too gives its first layer.
QTreeWidgetItem* FirstMatchChildrenFirst(QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // For example, if map M matches, its layer L1 does not and its layer L2 does, the result
        // is L2 rather than M.
        if (QTreeWidgetItem* found = FirstMatchChildrenFirst(child)) return found;
        const TNode* node = NodeOfItem(child);
        if (node && node->Matches) return child;
    }
    return nullptr;
}

QWidget* ApplicationMainWindow() {
    // The owner window set for forms takes precedence. Otherwise the first visible QMainWindow
    // among the top-level widgets is used.
    if (QWidget* owner = TDllForm::OwnerWindow()) return owner->window();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible()) return widget;
    return nullptr;
}

}  // namespace

QTreeWidgetItem* TTreeViewSearchSource::Item(const void* element) {
    // Elements are the tree's own items; const is cast away so callers can select them.
    return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(element));
}

QList<QIcon> TTreeViewSearchSource::Images() const { return tree_.Images(); }

std::string TTreeViewSearchSource::Text(const void* element) const {
    return element ? Item(element)->text(0).toStdString() : std::string();
}

int TTreeViewSearchSource::ImageIndex(const void* element) const {
    const TXTreeNode* node = element ? TXTreeView::Node(Item(element)) : nullptr;
    return node ? node->ImageIndex() : -1;
}

const void* TTreeViewSearchSource::Child(const void* parent, int index) const {
    // A negative index fails the assertion. An index at or past the count raises EError, for
    // example index 3 of 3 children.
    TS_ASSERT(index >= 0, kUnit);
    const int count = ChildCount(parent);
    if (index >= count) {
        throw EError("Index \"" + std::to_string(index) + "\" out of bounds \"" +
                     std::to_string(count) + "\"");
    }
    // A null parent stands for the tree's top level.
    return parent ? Item(parent)->child(index) : tree_.topLevelItem(index);
}

int TTreeViewSearchSource::ChildCount(const void* parent) const {
    return parent ? Item(parent)->childCount() : tree_.topLevelItemCount();
}

bool TTreeViewSearchSource::Accept(const void* /*element*/) const { return true; }

TSearchInTreeForm::TSearchInTreeForm(QWidget* parent)
    : QDialog(parent),
      root_(std::make_unique<TNode>()),
      searchTree_(new TXTreeView(this)),
      filterLabel_(new QLabel(QStringLiteral("Фильтр:"), this)),
      filter_(new QLineEdit(this)),
      okButton_(new QPushButton(QStringLiteral("ОК"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Отмена"), this)),
      refreshTimer_(new QTimer(this)) {
    setObjectName("SearchInTreeForm");
    searchTree_->setObjectName("SearchTree");
    filter_->setObjectName("Filter");
    okButton_->setObjectName("OkButton");
    cancelButton_->setObjectName("CancelButton");
    setWindowTitle(QStringLiteral("Поиск"));
    setSizeGripEnabled(true);
    setMinimumSize(276, 89);

    searchTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    searchTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    searchTree_->setFocusPolicy(Qt::ClickFocus);
    searchTree_->setMinimumSize(1, 1);
    // The selection stays as visible while the filter box has the focus.
    QPalette palette = searchTree_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    searchTree_->setPalette(palette);

    filterLabel_->setBuddy(filter_);
    // Neither button becomes the default on focus, so Enter in the filter box always clicks OK.
    okButton_->setDefault(true);
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    for (QPushButton* button : {okButton_, cancelButton_}) button->setFixedSize(75, 25);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(35);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(8);
    barLayout->addWidget(filterLabel_);
    barLayout->addWidget(filter_, 1);
    barLayout->addWidget(okButton_);
    barLayout->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(searchTree_, 1);
    layout->addWidget(bar);
    resize(411, 313);

    // Arrow and page keys typed in the filter box are handed to the list in eventFilter.
    filter_->installEventFilter(this);
    filter_->setFocus();
    connect(filter_, &QLineEdit::textChanged, this, &TSearchInTreeForm::FilterChange);
    connect(okButton_, &QPushButton::clicked, this, &TSearchInTreeForm::OkButtonClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Double clicks on the list act as OK; see eventFilter.
    searchTree_->viewport()->installEventFilter(this);

    // Typing is not answered until its first pause; after that, every change is.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshDelayMs);
    connect(refreshTimer_, &QTimer::timeout, this, &TSearchInTreeForm::RefreshTimerTimer);
    // Started at construction, so Open's setText only restarts it and Open refreshes once
    // directly. The first keystrokes then wait for the timer.
    refreshTimer_->start();
}

TSearchInTreeForm::~TSearchInTreeForm() {
    // The result items point into the mirror: they go first.
    searchTree_->clear();
}

void TSearchInTreeForm::Mirror(const ITreeSource& source, const void* element, TNode& node) {
    const int count = source.ChildCount(element);
    for (int i = 0; i < count; ++i) {
        // The count is read once before the loop, so the source must not change while it is
        // copied.
        const void* child = source.Child(element, i);
        if (!source.Accept(child)) continue;
        auto mirror = std::make_unique<TNode>();
        mirror->Text = source.Text(child);
        mirror->ImageIndex = source.ImageIndex(child);
        // SelectedElement later hands this pointer back, so it is only meaningful while the
        // source's elements live.
        mirror->Element = child;
        Mirror(source, child, *mirror);
        node.Children.push_back(std::move(mirror));
    }
}

void TSearchInTreeForm::Open(const ITreeSource& source, const void* keepElement,
                             const std::string& filterText) {
    searchTree_->clear();
    // Result items are cleared first because they point into these mirrors.
    root_->Children.clear();
    searchTree_->SetImages(source.Images());
    Mirror(source, nullptr, *root_);
    filter_->setText(QString::fromStdString(filterText));
    // Runs once the event loop turns inside exec. It leaves the caret at the end of the filter
    // text with nothing selected.
    QMetaObject::invokeMethod(
        this,
        [this] {
            filter_->deselect();
            filter_->setCursorPosition(static_cast<int>(filter_->text().size()));
        },
        Qt::QueuedConnection);
    // keepElement is honoured only here; later refreshes keep whatever is selected at that time.
    Refresh(keepElement);
}

const void* TSearchInTreeForm::Execute(const ITreeSource& source, const void* keepElement,
                                       const std::string& filterText) {
    Open(source, keepElement, filterText);
    // Rejecting gives null, and OK accepts only while an item is selected.
    return exec() == QDialog::Accepted ? SelectedElement() : nullptr;
}

const void* TSearchInTreeForm::SelectedElement() const {
    const QList<QTreeWidgetItem*> selected = searchTree_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const TNode* node = NodeOfItem(selected.first());
    return node ? node->Element : nullptr;
}

bool TSearchInTreeForm::RefreshDelayed() const { return refreshTimer_->isActive(); }

void TSearchInTreeForm::Refresh(const void* keepElement) {
    const TWordsFilter filter(filter_->text().toStdString());
    searchTree_->BeginUpdate();
    searchTree_->clear();
    // Words are what is left between the blanks: none means a blank filter, and lists nothing.
    if (!filter.Empty()) {
        MarkNodes(*root_, filter);
        AddVisibleNodes(*root_, searchTree_->invisibleRootItem());
    }
    QTreeWidgetItem* root = searchTree_->invisibleRootItem();
    // The kept element is chosen if it is still listed. Otherwise the first match is taken,
    // descendants first, and failing that the first top-level item.
    QTreeWidgetItem* kept = keepElement ? ItemOfElement(root, keepElement) : nullptr;
    QTreeWidgetItem* selected = kept ? kept : FirstMatchChildrenFirst(root);
    if (!selected) selected = searchTree_->topLevelItem(0);
    if (selected) searchTree_->setCurrentItem(selected);
    searchTree_->EndUpdate();
    if (kept) searchTree_->scrollToItem(kept);
}

void TSearchInTreeForm::FilterChange() {
    // For example, typing abc within the delay gives a single refresh after the pause, and a later
    // d refreshes at once.
    if (refreshTimer_->isActive()) {
        refreshTimer_->start();
    } else {
        Refresh(SelectedElement());
    }
}

void TSearchInTreeForm::RefreshTimerTimer() {
    // From here the timer stays idle, so each later edit refreshes directly in FilterChange.
    refreshTimer_->stop();
    Refresh(SelectedElement());
}

void TSearchInTreeForm::OkButtonClick() {
    // Without a selection the dialog stays open and shows a warning.
    if (!searchTree_->selectedItems().isEmpty()) {
        accept();
        return;
    }
    QMessageBox::warning(this, TDllForm::ApplicationTitle(),
                         QStringLiteral("ВНИМАНИЕ! Необходимо выбрать элемент."));
}

void TSearchInTreeForm::CenterOnMainWindow() {
    QRect area;
    if (const QWidget* main = ApplicationMainWindow()) {
        area = main->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (!area.isValid()) return;
    // Centres the whole frame, decorations included. It uses the main window's frame, or else the
    // primary screen's available area.
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void TSearchInTreeForm::showEvent(QShowEvent* event) {
    // Only the first show centres the dialog, so later shows keep the position it was moved to.
    if (!centered_) {
        centered_ = true;
        CenterOnMainWindow();
    }
    QDialog::showEvent(event);
}

bool TSearchInTreeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchTree_->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A double click anywhere on the list is OK (its first click selected the node).
        OkButtonClick();
        // Consumed, so the tree does not handle the double click on its own.
        return true;
    }
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // The list is walked from the filter box, which keeps the focus.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                               key->isAutoRepeat(), static_cast<quint16>(key->count()));
                // A copy of the key is sent to the tree, and true is returned so the filter box
                // does not also act on it. For example, Down moves the list's current item while
                // the caret stays put.
                QCoreApplication::sendEvent(searchTree_, &copy);
                return true;
            }
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TXTreeNode* SelectInTree(TXTreeView& tree, const std::string& filterText) {
    const TTreeViewSearchSource source(tree);
    TSearchInTreeForm form(tree.window());
    const void* element = form.Execute(source, nullptr, filterText);
    // Cancel leaves the tree's selection unchanged and returns null.
    if (!element) return nullptr;
    // The element is the tree's own item, so no lookup is needed.
    QTreeWidgetItem* item = TTreeViewSearchSource::Item(element);
    tree.setCurrentItem(item);
    tree.scrollToItem(item);
    return TXTreeView::Node(item);
}

}  // namespace ts
