#include "host/gui/host_screenshots.h"

#include <QTreeView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "host/gui/main_window.h"
#include "host/gui/map_view.h"
#include "platform/errors.h"

namespace tavra {
namespace {

// Lets shows, layouts and queued calls (the add-ons post some to themselves) happen.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Save(QWidget& widget, const QString& path) {
    if (!widget.grab().save(path, "PNG"))
        throw ts::EError("Cannot write the picture \"" + path.toStdString() + "\"");
}

QAction* ActionWithText(QWidget& window, const char* text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QString::fromUtf8(text)) return action;
    return nullptr;
}

int FoundRows(QWidget& search) {
    // The results list; the lookup boxes' drop-down lists are item views too.
    auto* list = search.findChild<QTreeView*>();
    return list && list->isEnabled() && list->model() ? list->model()->rowCount() : 0;
}

// Searches in the window as a user would: a value typed into the first plain edit box, then
// the Find button.
void RunSearch(QWidget& search) {
    QLineEdit* box = nullptr;
    for (QLineEdit* edit : search.findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget())) {
            box = edit;
            break;
        }
    QAction* find = ActionWithText(search, "Поиск ...");
    if (!find) return;
    if (box) box->insert(QStringLiteral("1"));
    find->trigger();
    Settle();
    if (FoundRows(search) > 0 || !box) return;
    box->clear();
    find->trigger();
    Settle();
}

}  // namespace

bool CaptureSearchWindow(TMainWindow& window, THostSession& session, const QString& dir) {
    if (!session.HasProject()) return false;
    QAction* firstTemplate = window.MacroAction("TemplateSearch1");
    if (!firstTemplate) return false;
    const QWidgetList before = QApplication::topLevelWidgets();
    firstTemplate->trigger();
    Settle();
    for (QWidget* opened : QApplication::topLevelWidgets()) {
        if (opened == &window || before.contains(opened) || !opened->isVisible() ||
            qobject_cast<QMenu*>(opened) || qobject_cast<QMessageBox*>(opened))
            continue;
        opened->activateWindow();
        Settle();
        RunSearch(*opened);
        if (QAction* selectAll = ActionWithText(*opened, "Выделить все объекты"))
            if (selectAll->isEnabled()) selectAll->trigger();
        Settle();
        Save(*opened, QDir(dir).filePath(kSearchWindowPicture));
        return true;
    }
    return false;
}

std::vector<std::string> WriteScreenshots(TMainWindow& window, THostSession& session,
                                          const std::string& dir) {
    const QString folder = QString::fromStdString(dir);
    if (!QDir().mkpath(folder)) throw ts::EError("Cannot create the folder \"" + dir + "\"");
    window.show();
    window.MapView()->ZoomToAll();
    Settle();

    std::vector<std::string> written;
    if (CaptureSearchWindow(window, session, folder))
        written.push_back(QDir(folder).filePath(kSearchWindowPicture).toStdString());
    Settle();
    const QString host = QDir(folder).filePath(kHostPicture);
    Save(window, host);
    written.push_back(host.toStdString());
    return written;
}

}  // namespace tavra
