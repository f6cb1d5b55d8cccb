#include "host/gui/host_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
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
