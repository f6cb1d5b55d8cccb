/*
 * Builds a modal chooser over the host's map project. Fill asks the host for the project's maps
 * and, for layers, each map's layers, and adds one tree node per item. Each node carries the index
 * of a TIDHolder kept in holders_. Selection changes enable OK only when the selected holder's
 * kind equals the kind Fill was given, and a left double click presses OK later through a queued
 * call. ChooseProjectElement creates, fills, preselects, runs and reads the form, while
 * LayerCaption asks the same host for captions and falls back to a default on any exception.
 */
#include "widgets/project_tree_form.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <functional>

#include "widgets/search_in_tree_form.h"
#include "widgets/x_tree_view.h"

namespace ts {
namespace {

constexpr int kClientWidth = 338;
constexpr int kClientHeight = 298;
constexpr int kTreeIndent = 19;
// Nodes store an index into holders_ under this role, and HolderOf checks that index against the
// vector's bounds before using it.
constexpr int kHolderRole = Qt::UserRole;

TGvId IdOf(const TGvShortName& item) {
    // The host's ID lists hold longer texts than an ID; only the first 15 bytes name it.
    TGvId id;
    id.AssignBytes(item.Bytes());
    return id;
}

// The items of one of the host's ID lists, as IDs, in the list's order.
std::vector<TGvId> ListIds(const TAddOnContext& addOn, IGvIDsList* list) {
    std::vector<TGvId> ids;
    if (!list) return ids;
    std::int32_t count = 0;
    addOn.CheckResult(list->GetCount(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TGvShortName item;
        addOn.CheckResult(list->GetItem(i, item));
        ids.push_back(IdOf(item));
    }
    return ids;
}

// The tree paints nothing while it is filled, also when the filling raises.
class TTreeBatch {
public:
    explicit TTreeBatch(TXTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TTreeBatch() { tree_.EndUpdate(); }
    TTreeBatch(const TTreeBatch&) = delete;
    TTreeBatch& operator=(const TTreeBatch&) = delete;

private:
    TXTreeView& tree_;
};

// Hands double clicks anywhere on the tree to the dialog, once the tree has handled them: the
// dialog's handler decides by the node selected then, not by the node under the pointer.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

}  // namespace

std::string LayerCaption(const TAddOnContext& addOn, const std::string& layerId,
                         const std::string& defaultText) {
    // An empty ID returns the default without any host call.
    if (layerId.empty()) return defaultText;
    try {
        IGvGISDatabase& db = addOn.GISDatabase();
        TGvLayerInfo layer;
        // The map caption needs a second lookup through the layer's MapId. For example, map City
        // with layer Roads gives "[City] Roads".
        addOn.CheckResult(db.GetLayerInfo(TGvId::From(layerId), layer));
        TGvMapInfo map;
        addOn.CheckResult(db.GetMapInfo(layer.MapId, map));
        return "[" + map.Caption.Str() + "] " + layer.Caption.Str();
    } catch (...) {
        // A caption is only shown; whatever the host cannot tell shows as the default.
        return defaultText;
    }
}

TProjectTreeForm::TProjectTreeForm(const TAddOnContext& addOn, const std::string& caption,
                                   QWidget* owner)
    : TDllForm(owner), addOn_(addOn) {
    setObjectName("ProjectTreeForm");
    setWindowTitle(QString::fromStdString(caption));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setFixedSize(kClientWidth, kClientHeight);

    treeLabel_ = new QLabel(QStringLiteral("&Список слоев:"), this);
    projectTree_ = new TXTreeView(this);
    projectTree_->setObjectName(QStringLiteral("ProjectTree"));
    projectTree_->setHeaderHidden(true);
    projectTree_->setIndentation(kTreeIndent);
    projectTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    projectTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    treeLabel_->setBuddy(projectTree_);

    treePopup_ = new QMenu(this);
    findAction_ = new QAction(QStringLiteral("Найти ..."), this);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // As with a popup menu's short cut, Ctrl+F works while the tree has the focus.
    findAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    treePopup_->addAction(findAction_);
    projectTree_->addAction(findAction_);
    projectTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu position arrives in viewport coordinates, so it is mapped to global coordinates
    // through the viewport, not the tree.
    connect(projectTree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        treePopup_->popup(projectTree_->viewport()->mapToGlobal(at));
    });
    connect(findAction_, &QAction::triggered, this,
            [this] { RunGuarded([this] { FindExecute(); }); });

    okButton_ = new QPushButton(QStringLiteral("ОК"), this);
    okButton_->setObjectName("OkButton");
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName("CancelButton");
    SetDialogButtons(okButton_, cancelButton_);

    connect(projectTree_, &QTreeWidget::itemSelectionChanged, this,
            [this] { ProjectTreeChange(); });
    // Mouse events of an item view arrive at its viewport. The filter is a child of the dialog and
    // is deleted with it.
    projectTree_->viewport()->installEventFilter(
        new TDoubleClickFilter(this, [this] { ProjectTreeDblClick(); }));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(treeLabel_);
    layout->addWidget(projectTree_, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    CenterOnScreen();
}

TProjectTreeForm::~TProjectTreeForm() {
    // The nodes go before their holders, without telling this half-destroyed dialog.
    projectTree_->disconnect(this);
    projectTree_->clear();
}

QTreeWidgetItem* TProjectTreeForm::AddNode(QTreeWidgetItem* parent, const std::string& caption,
                                           const std::string& id, TProjectElementKind kind) {
    auto* node = parent ? new TXTreeNode(parent) : new TXTreeNode(projectTree_);
    node->setText(0, QString::fromStdString(caption));
    // The index is read before push_back, so it is the new holder's position. For example, the
    // third node added gets index 2.
    node->setData(0, kHolderRole, static_cast<int>(holders_.size()));
    holders_.push_back(std::make_unique<TIDHolder>(TIDHolder{id, kind}));
    return node;
}

void TProjectTreeForm::Fill(TProjectElementKind kind) {
    // Set first, so ChosenId and the OK button follow the new kind even when a host call below
    // raises.
    kind_ = kind;
    const TTreeBatch batch(*projectTree_);
    projectTree_->clear();
    // Holders are dropped only after the nodes that index them are gone.
    holders_.clear();
    IGvGISDatabase& db = addOn_.GISDatabase();
    ComPtr<IGvIDsList> maps;
    addOn_.CheckResult(addOn_.MapProject().GetMaps(maps.Put()));
    for (const TGvId& mapId : ListIds(addOn_, maps.Get())) {
        TGvMapInfo map;
        addOn_.CheckResult(db.GetMapInfo(mapId, map));
        QTreeWidgetItem* mapNode = AddNode(nullptr, map.Caption.Str(), mapId.Str(), pekMap);
        // For maps no layer lookups are made. For layers, map nodes are still added as parents,
        // but selecting one leaves OK disabled.
        if (kind != pekLayer) continue;
        ComPtr<IGvIDsList> layers;
        addOn_.CheckResult(db.GetMapLayers(mapId, layers.Put()));
        for (const TGvId& layerId : ListIds(addOn_, layers.Get())) {
            TGvLayerInfo layer;
            addOn_.CheckResult(db.GetLayerInfo(layerId, layer));
            AddNode(mapNode, layer.Caption.Str(), layerId.Str(), pekLayer);
        }
    }
}

bool TProjectTreeForm::SelectId(const std::string& id) {
    // A pre-order walk visits a map before its layers, so a map and a layer that share an ID
    // resolve to the map.
    for (QTreeWidgetItemIterator it(projectTree_); *it; ++it) {
        const TIDHolder* holder = HolderOf(*it);
        if (holder && holder->Id == id) {
            projectTree_->setCurrentItem(*it);
            projectTree_->scrollToItem(*it);
            return true;
        }
    }
    return false;
}

const TIDHolder* TProjectTreeForm::HolderOf(const QTreeWidgetItem* node) const {
    // A node of another tree is rejected, since its role data indexes some other holders vector.
    if (!node || node->treeWidget() != projectTree_) return nullptr;
    bool ok = false;
    const int index = node->data(0, kHolderRole).toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(holders_.size())) return nullptr;
    return holders_[static_cast<std::size_t>(index)].get();
}

const TIDHolder* TProjectTreeForm::SelectedHolder() const {
    const QList<QTreeWidgetItem*> selected = projectTree_->selectedItems();
    return selected.isEmpty() ? nullptr : HolderOf(selected.first());
}

std::string TProjectTreeForm::ChosenId() const {
    const TIDHolder* holder = SelectedHolder();
    // A selection alone is not enough. Selecting a map while layers are asked for gives an empty
    // ID.
    return holder && holder->Kind == kind_ ? holder->Id : std::string();
}

void TProjectTreeForm::ProjectTreeChange() {
    const TIDHolder* holder = SelectedHolder();
    okButton_->setEnabled(holder && holder->Kind == kind_);
}

void TProjectTreeForm::ProjectTreeDblClick() {
    // Goes through the button, so a double click does nothing while the selection is of the wrong
    // kind.
    if (okButton_->isEnabled()) okButton_->click();
}

// Opens the search over this tree with an empty filter. When a node is picked, it is selected in
// projectTree_, which in turn runs ProjectTreeChange.
void TProjectTreeForm::FindExecute() { SelectInTree(*projectTree_, std::string()); }

bool ChooseProjectElement(const TAddOnContext& addOn, const std::string& caption,
                          TProjectElementKind kind, std::string& id) {
    TProjectTreeForm form(addOn, caption);
    form.Fill(kind);
    // SelectId's result is ignored: an unknown old ID leaves the selection as Fill left it.
    if (!id.empty()) form.SelectId(id);
    if (form.ShowModal() != TDllForm::kModalOk) return false;
    std::string chosen = form.ChosenId();
    // Compared before the move. For example, with old ID A, pressing OK on a map while layers are
    // asked for gives an empty id and returns true.
    const bool changed = chosen != id;
    id = std::move(chosen);
    return changed;
}

}  // namespace ts
