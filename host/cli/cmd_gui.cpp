// tavra gui|screenshot: the host's main window over a project, with the registered add-ons
// connected; on the screen, or rendered offscreen into pictures.

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <iostream>

#include "host/addons/host_addons.h"
#include "host/cli/commands.h"
#include "host/gui/host_screenshots.h"
#include "host/gui/main_window.h"
#include "host/gui/qt_translations.h"
#include "host/project/host_session.h"
#include "host/project/project_database.h"
#include "platform/errors.h"

namespace tavra::cli {
namespace {

// QApplication keeps a reference to argc and argv for its whole life.
struct TQtArguments {
    int argc = 1;
    char name[6] = "tavra";
    char* argv[2] = {name, nullptr};
};

// A project that cannot be opened is one line of error, before Qt starts and adds lines of its
// own to stderr.
void CheckProject(const std::string& path) { TProjectDatabase::Open(path); }

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int CmdGui(const Args& args) {
    if (args.size() != 1) {
        std::cerr << "usage: tavra gui PROJECT\n";
        return kUsage;
    }
    CheckProject(args[0]);
    // Without a display Qt would abort the process instead of failing with a message.
    if (!HasDisplay())
        throw ts::EError("No display to open the window on (set DISPLAY, or QT_QPA_PLATFORM)");
    TQtArguments qtArgs;
    QApplication app(qtArgs.argc, qtArgs.argv);
    InstallQtTranslations(app);
    const ts::ComPtr<THostSession> session = THostSession::Create();
    THostAddOns addOns(session);
    TMainWindow window(session, addOns);
    addOns.Load();
    window.OpenProject(args[0]);
    window.show();
    return app.exec() == 0 ? kOk : kError;
}

int CmdScreenshot(const Args& args) {
    if (args.size() != 2) {
        std::cerr << "usage: tavra screenshot PROJECT DIR\n";
        return kUsage;
    }
    // Pictures of a host whose templates silently vanished would pass for good ones.
    const std::string damage = SearchDataDamage(*TProjectDatabase::Open(args[0]));
    if (!damage.empty()) std::cerr << damage << "\n";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtArguments qtArgs;
    QApplication app(qtArgs.argc, qtArgs.argv);
    InstallQtTranslations(app);
    const ts::ComPtr<THostSession> session = THostSession::Create();
    THostAddOns addOns(session);
    TMainWindow window(session, addOns);
    bool reported = false;
    window.SetErrorPresenter([&reported](const TReportedError& error) {
        std::cerr << error.Source << ": " << error.Text << "\n";
        reported = true;
    });
    addOns.Load();
    window.OpenProject(args[0]);
    const std::vector<std::string> written = WriteScreenshots(window, *session, args[1]);
    for (const std::string& path : written) std::cout << "Wrote " << path << "\n";
    const std::string searchWindow =
        QDir(QString::fromStdString(args[1])).filePath(kSearchWindowPicture).toStdString();
    if (std::find(written.begin(), written.end(), searchWindow) == written.end())
        std::cout << "No search window opened; no " << kSearchWindowPicture << "\n";
    return reported || !damage.empty() ? kError : kOk;
}

}  // namespace tavra::cli
