// On a real X server with a window manager (the CI runs this under Xvfb with openbox): the
// search window stays above the host's main window when the user activates the main window.
// Skipped on other platforms, where no window manager decides the stacking.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/project/demo_project.h"
#include "tests/host_gui/host_window_fixture.h"

namespace tavra {
namespace {

// Runs an X tool; its standard output, or empty when it failed.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The managed windows from the bottom up, as the window manager stacks them.
std::vector<WId> Stacking() {
    const QString text = RunTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<WId> ids;
    const int hash = text.indexOf('#');
    if (hash < 0) return ids;
    for (const QString& id : text.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(static_cast<WId>(id.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

class WindowStackingTest : public test::THostWindowTest {
protected:
    void SetUp() override {
        std::string missing;
        if (QGuiApplication::platformName() != "xcb")
            missing = "a real X server, not " + QGuiApplication::platformName().toStdString();
        else if (QStandardPaths::findExecutable("xprop").isEmpty() ||
                 QStandardPaths::findExecutable("xdotool").isEmpty())
            missing = "xprop and xdotool";
        else if (Stacking().empty())
            missing = "a window manager that keeps a stacking list";
        // The run on a real display (./dev xtest) must not pass by skipping.
        if (!missing.empty() && std::getenv("TS_REQUIRE_X")) FAIL() << "needs " << missing;
        if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
        THostWindowTest::SetUp();
    }
};

TEST_F(WindowStackingTest, TheSearchWindowStaysAboveTheMainWindowWhenTheMainWindowIsActivated) {
    RegisterTemplateSearch();
    WriteDemoProject(Path("city.tavra"), 200);
    Open(Path("city.tavra"));
    QAction* macro = window_->MacroAction("TemplateSearch1");
    ASSERT_NE(macro, nullptr);
    macro->trigger();
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window_.get() && w->isVisible() && w->windowTitle() == QStringLiteral("Поиск"))
            form = w;
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    const WId main = window_->winId();
    const WId search = form->winId();
    const auto above = [&] {
        const std::vector<WId> order = Stacking();
        const auto m = std::find(order.begin(), order.end(), main);
        const auto s = std::find(order.begin(), order.end(), search);
        return m != order.end() && s != order.end() && s > m;
    };
    // The window manager is asked, as a click on the main window would ask it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RunTool("xdotool", {"windowactivate", "--sync", QString::number(main)});
        QTest::qWait(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->isActiveWindow(); }, 3000));
        EXPECT_TRUE(above()) << "attempt " << attempt;
    }
    EXPECT_TRUE(RunTool("xprop", {"-id", QString::number(search), "WM_TRANSIENT_FOR"})
                    .contains(QString::number(main, 16)));
}

}  // namespace
}  // namespace tavra
