#include "tests/host_gui/host_window_fixture.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

namespace tavra::test {

void THostWindowTest::TearDown() {
    window_.reset();
    addOns_.reset();
    session_.Reset();
    TGuiTest::TearDown();
}

void THostWindowTest::Open(const std::string& project, const std::string& user, bool recordErrors) {
    session_ = NewSession(user);
    addOns_ = std::make_unique<THostAddOns>(session_);
    window_ = std::make_unique<TMainWindow>(session_, *addOns_);
    if (recordErrors) window_->SetErrorPresenter([](const TReportedError&) {});
    addOns_->Load();
    window_->OpenProject(project);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // Window shortcuts (Del, the macros' keys) work only in the active window.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

QMenu* THostWindowTest::Menu(const QString& text, QWidget* in) const {
    QWidget* container = in ? in : window_->menuBar();
    for (QAction* action : container->actions())
        if (action->menu() && action->text() == text) return action->menu();
    ADD_FAILURE() << "no menu " << text.toStdString() << " in " << Items(container);
    return nullptr;
}

std::string THostWindowTest::Items(QWidget* container) {
    std::string text;
    for (QAction* action : container->actions()) {
        if (!text.empty()) text += "|";
        if (action->isSeparator()) {
            text += "-";
            continue;
        }
        text += action->text().toStdString();
        if (action->menu()) text += " >";
        if (!action->shortcut().isEmpty())
            text +=
                " [" + action->shortcut().toString(QKeySequence::PortableText).toStdString() + "]";
    }
    return text;
}

}  // namespace tavra::test
