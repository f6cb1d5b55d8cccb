#pragma once
// The host's main window: the map of the open project, the host's own menus (project, deleting
// the selected objects, zoom) and the menus and toolbars that the connected add-ons' macros ask
// for. The window is the owner of the add-ons' windows, and errors reported through the
// session's error log are shown from here.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "host/addons/host_addons.h"
#include "host/project/host_session.h"

class QLabel;
class QStackedWidget;

namespace tavra {

class TMapView;
struct TMenuNode;

class TMainWindow final : public QMainWindow, private TSessionListener {
    Q_OBJECT

public:
    using TErrorPresenter = std::function<void(const TReportedError& error)>;

    // Installs itself as the session's main and application window and error sink. addOns must
    // outlive the window: the add-ons' windows are its children and their code lives in the
    // add-ons' modules. When the session has a project open, the add-ons are connected now.
    TMainWindow(ts::ComPtr<THostSession> session, THostAddOns& addOns, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Opens the project, closing the current one; the add-ons connect again (they read the
    // project when they connect) and their commands are built anew. Raises EError when the
    // project cannot be opened; the current one stays open then.
    void OpenProject(const std::string& path);
    // Closes the project (the add-ons are told while it can still be read), disconnects the
    // add-ons and removes their commands.
    void CloseProject();
    // Builds the connected add-ons' menus and toolbars again from their macros.
    void RebuildAddOnCommands();

    TMapView* MapView() const { return mapView_; }
    const std::vector<THostMacro>& Macros() const { return macros_; }
    // The action of the first macro with this Name; null when there is none.
    QAction* MacroAction(const std::string& macroName) const;
    QAction* DeleteObjectsAction() const { return deleteAction_; }
    QAction* ZoomToAllAction() const { return zoomAllAction_; }
    // The status bar's text about the selection.
    QString SelectionText() const;

    // Where the session's errors go instead of the message box, for scripts and tests; an empty
    // presenter brings the message box back.
    void SetErrorPresenter(TErrorPresenter presenter) { presenter_ = std::move(presenter); }
    // A message box that does not block: errors may arrive in the middle of an add-on's call.
    void ShowErrorBox(const TReportedError& error);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // TSessionListener
    void ProjectOpened() override;
    void ProjectClosing() override;
    void SelectionChanged(const std::vector<std::string>& selectedIds) override;

    void CreateHostMenus();
    void ClearAddOnCommands();
    QAction* MakeMacroAction(int index, const QString& text);
    void AddMenuItems(QWidget* container, const std::vector<TMenuNode>& nodes,
                      std::vector<QAction*>& actions);
    void UpdateTitle();
    void UpdateSelectionState();
    // Asks first: a deleted object is gone from the project.
    void DeleteSelectedObjects();
    void ChooseAndOpenProject();
    // The window's size and place, kept in the user's settings.
    void RestoreGeometry();
    void SaveGeometry();
    // The host's own errors go where the add-ons' go.
    void Report(const std::string& text);

    ts::ComPtr<THostSession> session_;
    THostAddOns& addOns_;
    TMapView* mapView_ = nullptr;
    QStackedWidget* central_ = nullptr;
    QLabel* noProjectLabel_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* zoomAllAction_ = nullptr;
    std::vector<THostMacro> macros_;
    // Menus, separators, actions and toolbars made for the macros, removed on a rebuild.
    std::vector<QPointer<QObject>> addOnItems_;
    TErrorPresenter presenter_;
};

}  // namespace tavra
