#include "host/gui/host_screenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <exception>
#include <functional>
#include <memory>

#include "host/gui/main_window.h"
#include "host/gui/map_view.h"
#include "host/gui/open_project_dialog.h"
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

// Types text into the widget key by key, as the keyboard would.
void Type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&widget, &release);
    }
}

// Runs the event loop until done() holds or the time is up.
void WaitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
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

namespace {

// One step of a walk through the add-on's modal dialogs: when the active modal window is the
// one named, the action runs (it may open the next dialog and wait in its modal run).
struct TModalStep {
    const char* WindowName;
    std::function<void(QWidget&)> Action;
};

// Runs the steps in order, each inside the modal run of its window, while start() opens the
// first window. Each step waits on a timer of its own: Qt does not fire a timer again while its
// handler runs, and a step's action may wait in the next dialog's modal run. A window that
// never comes must not keep the command waiting: after a while, whatever is modal is closed.
void WalkModalDialogs(const std::vector<TModalStep>& steps, const std::function<void()>& start) {
    std::exception_ptr failure;
    std::vector<std::unique_ptr<QTimer>> timers;
    std::function<void(std::size_t)> arm = [&](std::size_t index) {
        if (index >= steps.size()) return;
        auto timer = std::make_unique<QTimer>();
        QTimer* poll = timer.get();
        timers.push_back(std::move(timer));
        poll->setInterval(20);
        auto idle = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&, poll, index, idle] {
            QWidget* modal = QApplication::activeModalWidget();
            if (failure || !modal ||
                modal->objectName() != QString::fromUtf8(steps[index].WindowName)) {
                if (++*idle > 250 && modal) modal->close();
                return;
            }
            poll->stop();
            arm(index + 1);
            try {
                Settle();
                steps[index].Action(*modal);
            } catch (...) {
                failure = std::current_exception();
                modal->close();
            }
        });
        poll->start();
    };
    arm(0);
    start();
    for (const auto& timer : timers) timer->stop();
    if (failure) std::rethrow_exception(failure);
}

template <class W>
W& Child(QWidget& window, const char* name) {
    W* child = window.findChild<W*>(QString::fromUtf8(name));
    if (!child) throw ts::EError(std::string("No control ") + name + " in the dialog");
    return *child;
}

void Press(QWidget& window, const char* button) { Child<QAbstractButton>(window, button).click(); }

// Focuses the list's first row, so the buttons that act on it are enabled.
void FocusFirstRow(QWidget& window, const char* list) {
    auto& view = Child<QTreeWidget>(window, list);
    if (view.topLevelItemCount() > 0) view.setCurrentItem(view.topLevelItem(0));
}

}  // namespace

std::vector<std::string> CaptureAdministration(TMainWindow& window, THostSession& session,
                                               const QString& dir) {
    std::vector<std::string> written;
    QAction* options = window.MacroAction("TemplateSearchOptions");
    if (!session.HasProject() || !options) return written;
    const auto save = [&](QWidget& w, const char* name) {
        const QString path = QDir(dir).filePath(QString::fromUtf8(name));
        Save(w, path);
        written.push_back(path.toStdString());
    };
    // As an administrator goes through them: the options, a template, a usage, its layer.
    const std::vector<TModalStep> steps = {
        {"TemplateSearchOptionsForm",
         [&](QWidget& w) {
             save(w, kOptionsPicture);
             FocusFirstRow(w, "TemplateList");
             Press(w, "EditTemplateButton");
         }},
        {"SearchTemplateForm",
         [&](QWidget& w) {
             save(w, kTemplateEditorPicture);
             Press(w, "CancelButton");
         }},
        {"TemplateSearchOptionsForm",
         [&](QWidget& w) {
             Child<QTabWidget>(w, "PageControl").setCurrentIndex(1);
             FocusFirstRow(w, "UsageList");
             Press(w, "EditUsageButton");
         }},
        {"TemplateUsageForm",
         [&](QWidget& w) {
             save(w, kUsageEditorPicture);
             Press(w, "SelectLayerButton");
         }},
        {"ProjectTreeForm",
         [&](QWidget& w) {
             save(w, kLayerChooserPicture);
             auto& tree = Child<QWidget>(w, "ProjectTree");
             tree.setFocus();
             for (QAction* action : w.findChildren<QAction*>())
                 if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F)) action->trigger();
         }},
        {"SearchInTreeForm",
         [&](QWidget& w) {
             auto& filter = Child<QLineEdit>(w, "Filter");
             Type(filter, QStringLiteral("вод"));
             WaitUntil([&] { return Child<QTreeWidget>(w, "SearchTree").topLevelItemCount() > 0; },
                       2000);
             Settle();
             save(w, kSearchInTreePicture);
             Press(w, "CancelButton");
         }},
        {"ProjectTreeForm", [](QWidget& w) { Press(w, "CancelButton"); }},
        {"TemplateUsageForm", [](QWidget& w) { Press(w, "CancelButton"); }},
        {"TemplateSearchOptionsForm", [](QWidget& w) { Press(w, "CancelButton"); }},
    };
    WalkModalDialogs(steps, [options] { options->trigger(); });
    return written;
}

void CaptureOpenDialog(TMainWindow& window, THostSession& session, const QString& dir) {
    TOpenProjectDialog dialog(&window);
    if (session.HasProject())
        dialog.setDirectory(QFileInfo(QString::fromStdString(session.Project().Path())).absolutePath());
    dialog.show();
    // The folder's files are listed by a thread of the file model: wait for them a little.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1500) {
        Settle();
        QThread::msleep(20);
    }
    Save(dialog, QDir(dir).filePath(kOpenDialogPicture));
    dialog.hide();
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
    for (std::string& path : CaptureAdministration(window, session, folder))
        written.push_back(std::move(path));
    Settle();
    CaptureOpenDialog(window, session, folder);
    written.push_back(QDir(folder).filePath(kOpenDialogPicture).toStdString());
    Settle();
    const QString host = QDir(folder).filePath(kHostPicture);
    Save(window, host);
    written.push_back(host.toStdString());
    return written;
}

}  // namespace tavra
