#include "host/gui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <set>

#include "host/gui/macro_icon.h"
#include "host/gui/macro_menu_tree.h"
#include "host/gui/macro_toolbars.h"
#include "host/gui/map_view.h"
#include "host/gui/open_project_dialog.h"
#include "widgets/short_cut_keys.h"
#include "platform/errors.h"

namespace tavra {
namespace {

constexpr char kTitle[] = "Tavra";
// The window's place among the user's settings (the host's own scope).
constexpr int kSettingsScope = 0;
constexpr char kGeometryKey[] = "MainWindow\\Geometry";
constexpr char kNoProjectText[] =
    "Проект не открыт.\n\nОткройте проект командой «Файл → Открыть проект...» (Ctrl+O).";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The submenu of a menu bar or menu whose visible text is key; null when there is none.
QMenu* FindSubMenu(QWidget* container, const std::string& key) {
    for (QAction* action : container->actions())
        if (QMenu* menu = action->menu(); menu && MenuTextKey(action->text().toStdString()) == key)
            return menu;
    return nullptr;
}

QMenu* AddSubMenu(QWidget* container, const QString& text) {
    if (auto* bar = qobject_cast<QMenuBar*>(container)) return bar->addMenu(text);
    return static_cast<QMenu*>(container)->addMenu(text);
}

}  // namespace

TMainWindow::TMainWindow(ts::ComPtr<THostSession> session, THostAddOns& addOns, QWidget* parent)
    : QMainWindow(parent), session_(std::move(session)), addOns_(addOns) {
    setObjectName("tavraMainWindow");
    resize(1024, 720);
    mapView_ = new TMapView(session_, this);
    noProjectLabel_ = new QLabel(kNoProjectText, this);
    noProjectLabel_->setObjectName("noProjectLabel");
    noProjectLabel_->setAlignment(Qt::AlignCenter);
    noProjectLabel_->setWordWrap(true);
    central_ = new QStackedWidget(this);
    central_->addWidget(mapView_);
    central_->addWidget(noProjectLabel_);
    setCentralWidget(central_);
    RestoreGeometry();
    selectionLabel_ = new QLabel(this);
    statusBar()->addPermanentWidget(selectionLabel_);
    CreateHostMenus();

    session_->SetMainWindow(static_cast<QWidget*>(this));
    session_->SetApplicationWindow(static_cast<QWidget*>(this));
    session_->SetErrorSink([this](const TReportedError& error) {
        statusBar()->showMessage(Q(error.Text), 10000);
        if (presenter_)
            presenter_(error);
        else
            ShowErrorBox(error);
    });
    session_->AddListener(this);
    UpdateTitle();
    UpdateSelectionState();
    if (session_->HasProject()) {
        addOns_.Connect();
        RebuildAddOnCommands();
    }
}

TMainWindow::~TMainWindow() {
    // Nothing may reach this window any more; the add-ons' windows, its children, go after.
    session_->SetErrorSink(nullptr);
    session_->RemoveListener(this);
    addOns_.Disconnect();
    session_->SetMainWindow(nullptr);
    session_->SetApplicationWindow(nullptr);
}

void TMainWindow::CreateHostMenus() {
    QMenu* file = menuBar()->addMenu("&Файл");
    QAction* open = file->addAction("&Открыть проект...", this, &TMainWindow::ChooseAndOpenProject);
    open->setShortcut(QKeySequence::Open);
    closeAction_ = file->addAction("&Закрыть проект", this, &TMainWindow::CloseProject);
    file->addSeparator();
    QAction* exit = file->addAction("В&ыход", this, &QWidget::close);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = menuBar()->addMenu("&Правка");
    deleteAction_ = edit->addAction("&Удалить объект", this, &TMainWindow::DeleteSelectedObjects);
    deleteAction_->setShortcut(QKeySequence(Qt::Key_Delete));

    QMenu* view = menuBar()->addMenu("&Вид");
    zoomAllAction_ = view->addAction("&Показать всё", mapView_, &TMapView::ZoomToAll);
    // The map view keeps it enabled while something is selected.
    view->addAction(mapView_->ShowSelectionAction());
}

void TMainWindow::OpenProject(const std::string& path) {
    session_->OpenProject(path);
    addOns_.Disconnect();
    // The add-ons take the application window's title as theirs when they connect.
    UpdateTitle();
    addOns_.Connect();
    RebuildAddOnCommands();
}

void TMainWindow::CloseProject() {
    session_->CloseProject();
    addOns_.Disconnect();
    RebuildAddOnCommands();
    UpdateTitle();
}

void TMainWindow::ClearAddOnCommands() {
    // Newest first: a submenu may already have gone with its parent (QPointer is null then).
    for (auto it = addOnItems_.rbegin(); it != addOnItems_.rend(); ++it) {
        if (auto* toolbar = qobject_cast<QToolBar*>(it->data())) removeToolBar(toolbar);
        delete it->data();
    }
    addOnItems_.clear();
    macros_.clear();
}

void TMainWindow::RebuildAddOnCommands() {
    ClearAddOnCommands();
    macros_ = addOns_.Macros();
    const std::vector<TMenuNode> tree = BuildMenuTree(macros_);
    const std::vector<TToolbarSpec> toolbars = BuildToolbarSpecs(macros_);

    std::vector<QAction*> actions(macros_.size(), nullptr);
    AddMenuItems(menuBar(), tree, actions);
    for (const TToolbarSpec& bar : toolbars) {
        QToolBar* toolbar = addToolBar(Q(bar.Name));
        toolbar->setObjectName(Q(bar.Name));
        // The add-ons draw their glyphs 16 pixels wide; larger icons would only add padding.
        toolbar->setIconSize(QSize(16, 16));
        addOnItems_.emplace_back(toolbar);
        for (int index : bar.Macros) {
            if (!actions[index]) actions[index] = MakeMacroAction(index, Q(macros_[index].Caption));
            toolbar->addAction(actions[index]);
        }
    }

    // Host commands keep their keys; of two macros with one key, the first keeps it, because
    // Qt runs neither of two actions that share a shortcut.
    std::set<QKeySequence> taken;
    for (QAction* action : findChildren<QAction*>())
        if (!action->shortcut().isEmpty()) taken.insert(action->shortcut());
    for (std::size_t i = 0; i < macros_.size(); ++i) {
        const QKeySequence keys = ts::ShortCutToKeySequence(macros_[i].ShortCut);
        if (keys.isEmpty() || taken.count(keys)) continue;
        const int index = static_cast<int>(i);
        if (!actions[i]) actions[i] = MakeMacroAction(index, Q(macros_[i].Caption));
        actions[i]->setShortcut(keys);
        taken.insert(keys);
    }
}

QAction* TMainWindow::MakeMacroAction(int index, const QString& text) {
    const THostMacro& macro = macros_[static_cast<std::size_t>(index)];
    auto* action = new QAction(text, this);
    action->setObjectName(Q(macro.Name));
    if (!macro.Caption.empty()) {
        action->setToolTip(Q(macro.Caption));
        action->setStatusTip(Q(macro.Caption));
    }
    if (const auto bmp = addOns_.MacroBitmap(macro)) {
        const QIcon icon = MacroIcon(*bmp);
        if (icon.isNull())
            Report(macro.AddOnName + ": the image of macro \"" + macro.Name +
                   "\" is no readable BMP");
        action->setIcon(icon);
    }
    // Shortcuts of the window work whatever widget of it has the focus.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, index] {
        // A copy: the macro may rebuild the commands while it runs.
        const THostMacro run = macros_[static_cast<std::size_t>(index)];
        addOns_.ExecuteMacro(run, 0);
        // The macro may have changed what its add-on publishes (an administrator's new
        // template); asked again once this action's handler is over, as the rebuild deletes it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (session_->HasProject()) RebuildAddOnCommands();
            },
            Qt::QueuedConnection);
    });
    addOnItems_.emplace_back(action);
    return action;
}

void TMainWindow::AddMenuItems(QWidget* container, const std::vector<TMenuNode>& nodes,
                               std::vector<QAction*>& actions) {
    for (const TMenuNode& node : nodes) {
        switch (node.Kind) {
            case TMenuNode::TKind::Menu: {
                QMenu* menu = FindSubMenu(container, MenuTextKey(node.Text));
                if (!menu) {
                    menu = AddSubMenu(container, Q(node.Text));
                    addOnItems_.emplace_back(menu);
                }
                AddMenuItems(menu, node.Children, actions);
                break;
            }
            case TMenuNode::TKind::Separator:
                // Only menus get here: the tree has no separators in the menu bar.
                addOnItems_.emplace_back(static_cast<QMenu*>(container)->addSeparator());
                break;
            case TMenuNode::TKind::Action: {
                QAction*& action = actions[static_cast<std::size_t>(node.Macro)];
                if (!action) action = MakeMacroAction(node.Macro, Q(node.Text));
                container->addAction(action);
                break;
            }
        }
    }
}

QAction* TMainWindow::MacroAction(const std::string& macroName) const {
    for (const QPointer<QObject>& item : addOnItems_)
        if (auto* action = qobject_cast<QAction*>(item.data());
            action && !qobject_cast<QMenu*>(action->parent()) &&
            action->objectName() == Q(macroName))
            return action;
    return nullptr;
}

QString TMainWindow::SelectionText() const { return selectionLabel_->text(); }

void TMainWindow::ShowErrorBox(const TReportedError& error) {
    auto* box =
        new QMessageBox(QMessageBox::Critical, Q(error.Source.empty() ? kTitle : error.Source),
                        Q(error.Text), QMessageBox::Ok, this);
    box->setObjectName("errorMessageBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    // The add-ons close their windows when the project closes; then they let go of the host.
    CloseProject();
    event->accept();
}

void TMainWindow::ProjectOpened() {
    UpdateTitle();
    UpdateSelectionState();
}

void TMainWindow::ProjectClosing() {
    setWindowTitle(kTitle);
    closeAction_->setEnabled(false);
    deleteAction_->setEnabled(false);
}

void TMainWindow::SelectionChanged(const std::vector<std::string>&) { UpdateSelectionState(); }

void TMainWindow::UpdateTitle() {
    QString title = kTitle;
    if (session_->HasProject())
        title += " — " + QFileInfo(Q(session_->Project().Path())).fileName();
    setWindowTitle(title);
    closeAction_->setEnabled(session_->HasProject());
    // Without a project the map would be a blank field: say how to open one instead.
    central_->setCurrentWidget(session_->HasProject() ? static_cast<QWidget*>(mapView_)
                                                      : noProjectLabel_);
}

void TMainWindow::RestoreGeometry() {
    const std::string stored =
        session_->SettingsStore().Read(session_->UserName(), kSettingsScope, kGeometryKey);
    // A place that cannot be read leaves the default one.
    if (!stored.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
}

void TMainWindow::SaveGeometry() {
    try {
        session_->SettingsStore().Write(session_->UserName(), kSettingsScope, kGeometryKey,
                                        saveGeometry().toBase64().toStdString());
    } catch (const std::exception& e) {
        // Closing goes on; the place is only not remembered.
        Report(e.what());
    }
}

void TMainWindow::UpdateSelectionState() {
    const std::size_t count = session_->MapSelection().Ids().size();
    selectionLabel_->setText("Выбрано объектов: " + QString::number(count));
    deleteAction_->setEnabled(session_->HasProject() && count > 0);
}

void TMainWindow::DeleteSelectedObjects() {
    // A copy: every deletion takes the object out of the selection.
    const std::vector<std::string> ids = session_->MapSelection().Ids();
    if (ids.empty()) return;
    QMessageBox ask(QMessageBox::Question, kTitle,
                    ids.size() == 1 ? "Удалить выделенный объект из проекта?"
                                    : "Удалить выделенные объекты из проекта (" +
                                          QString::number(ids.size()) + ")?",
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName("confirmDeleteBox");
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes) return;
    try {
        for (const std::string& id : ids) session_->DeleteMapObject(id);
    } catch (const ts::EError& e) {
        Report(e.Message());
    }
}

void TMainWindow::ChooseAndOpenProject() {
    const QString path = ChooseProjectFile(this);
    if (path.isEmpty()) return;
    try {
        OpenProject(path.toStdString());
    } catch (const ts::EError& e) {
        Report(e.Message());
    }
}

void TMainWindow::Report(const std::string& text) {
    session_->ErrorLog()->ReportError(ts::TGvShortName::From(kTitle), ts::TGvShortName::From(text));
}

}  // namespace tavra
