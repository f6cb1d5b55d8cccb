#include "host/gui/host_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidgetItemIterator>
#include <exception>
#include <functional>

#include "host/gui/main_window.h"
#include "host/gui/map_view.h"
#include "platform/errors.h"
#include "search/addon_context.h"
#include "widgets/project_tree_form.h"
#include "widgets/search_in_tree_form.h"
#include "widgets/x_tree_view.h"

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

// The add-on's view of the host for its dialogs that the pictures make directly: framework
// calls go to the session, and a failing one raises the host's text.
class TSessionAddOnContext final : public ts::TAddOnContext {
public:
    explicit TSessionAddOnContext(THostSession& session) : session_(&session) {}

    ts::IGvGISDatabase& GISDatabase() const override { return *session_; }
    ts::IGvMapProject& MapProject() const override { return *session_; }
    ts::HRESULT CheckResult(ts::HRESULT code) const override {
        if (ts::Succeeded(code)) return code;
        ts::TGvShortName source, text;
        session_->GetLastError(source, text);
        throw ts::EHResultError(code, text.Str() + ". [" + source.Str() + "]");
    }
    ts::ComPtr<ts::ITavraApplication> Application() const override {
        return ts::ComPtr<ts::ITavraApplication>(session_.Get());
    }

private:
    ts::ComPtr<THostSession> session_;
};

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

std::vector<std::string> CaptureLayerChooser(THostSession& session, const QString& dir) {
    std::vector<std::string> written;
    if (!session.HasProject()) return written;
    const TSessionAddOnContext addOn(session);
    ts::TProjectTreeForm chooser(addOn, "Выберите слой", nullptr);
    chooser.Fill(ts::pekLayer);
    // As the usage editor opens it for a usage bound to a layer.
    for (QTreeWidgetItemIterator it(chooser.ProjectTree()); *it; ++it) {
        const ts::TIDHolder* holder = chooser.HolderOf(*it);
        if (holder && holder->Kind == ts::pekLayer) {
            chooser.SelectId(holder->Id);
            break;
        }
    }
    chooser.show();
    chooser.activateWindow();
    Settle();
    const QString chooserPath = QDir(dir).filePath(kLayerChooserPicture);
    Save(chooser, chooserPath);
    written.push_back(chooserPath.toStdString());

    // The search dialog runs modally: a timer looks for it once its run has begun, takes the
    // picture and cancels it.
    std::exception_ptr failure;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &chooser, [&] {
        auto* search = chooser.findChild<ts::TSearchInTreeForm*>();
        if (!search || !search->isVisible() || QApplication::activeModalWidget() != search) return;
        poll.stop();
        try {
            Type(*search->Filter(), QStringLiteral("вод"));
            WaitUntil([search] { return !search->RefreshDelayed(); }, 2000);
            Settle();
            const QString path = QDir(dir).filePath(kSearchInTreePicture);
            Save(*search, path);
            written.push_back(path.toStdString());
        } catch (...) {
            failure = std::current_exception();
        }
        search->reject();
    });
    poll.start();
    chooser.FindExecute();
    poll.stop();
    if (failure) std::rethrow_exception(failure);
    return written;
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
    for (std::string& path : CaptureLayerChooser(session, folder))
        written.push_back(std::move(path));
    Settle();
    const QString host = QDir(folder).filePath(kHostPicture);
    Save(window, host);
    written.push_back(host.toStdString());
    return written;
}

}  // namespace tavra
