// From the host's menu to the map: the demo city opened in the host window with the built module
// loaded, a template's search window opened by its macro, values typed, Find, Locate, Select all,
// Copy, and the host's notifications reaching the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <optional>

#include "host/project/demo_project.h"
#include "tests/host_gui/host_window_fixture.h"
#include "tests/support/modal_window.h"
#include "tests/support/server_database.h"
#include "tests/support/typing.h"

namespace tavra {
namespace {

using ts::test::Press;
using ts::test::Type;

enum class TBackend { File, Server };

// The same city in a project file and in a database on the test server.
class SearchEndToEndTest : public test::THostWindowTest,
                           public testing::WithParamInterface<TBackend> {
protected:
    void SetUp() override {
        THostWindowTest::SetUp();
        std::string project = Path("city.tavra");
        if (GetParam() == TBackend::Server) {
            if (test::TestServerBase().empty()) GTEST_SKIP() << test::kNoTestServer;
            server_.emplace(test::TestServerBase(), "tavra_window_");
            project = server_->Uri();
        }
        RegisterTemplateSearch();
        WriteDemoProject(project, 200);
        Open(project);
    }

    // The template's search window, opened (or shown again) through the host's action for its
    // macro.
    QWidget* OpenSearchWindow(const char* macroName) {
        QAction* action = window_->MacroAction(macroName);
        EXPECT_NE(action, nullptr) << macroName;
        if (!action) return nullptr;
        const QWidgetList before = SearchWindows();
        action->trigger();
        QCoreApplication::processEvents();
        for (QWidget* w : SearchWindows())
            if (!before.contains(w)) return w;
        ADD_FAILURE() << "no new search window";
        return nullptr;
    }

    static QWidgetList SearchWindows() {
        QWidgetList found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Поиск")) found << w;
        return found;
    }

    static std::string Status(QWidget* form) {
        return form->findChild<QStatusBar*>()->findChild<QLabel*>()->text().toStdString();
    }

    // "cell,cell|cell,cell" of the results list.
    static std::string Rows(QWidget* form) {
        const QAbstractItemModel* model = form->findChild<QTreeView*>()->model();
        std::string rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            rows += r ? "|" : "";
            for (int c = 0; c < model->columnCount(); ++c)
                rows += (c ? "," : "") + model->index(r, c).data().toString().toStdString();
        }
        return rows;
    }

    static QAction* Action(QWidget* form, const char* text) {
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }

    std::optional<test::TServerDatabase> server_;
};

INSTANTIATE_TEST_SUITE_P(Backends, SearchEndToEndTest,
                         testing::Values(TBackend::File, TBackend::Server),
                         [](const testing::TestParamInfo<TBackend>& param) {
                             return param.param == TBackend::File ? "File" : "Server";
                         });

TEST_P(SearchEndToEndTest, FindLocateSelectAndCopyReachTheHost) {
    QWidget* form = OpenSearchWindow("TemplateSearch1");  // "Адрес здания"
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The first field box has the focus once the window is active.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == form;
    }));

    // The street box filters as the user types; Enter takes the first match, Tab goes on to
    // the house number, Enter there runs Find.
    Type(QStringLiteral("проспект Ми"));
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    Type(QStringLiteral("7"));
    Press(Qt::Key_Return);

    EXPECT_EQ(Status(form), "Найдено объектов: 1");
    EXPECT_EQ(Rows(form), "проспект Мира,7,к3,620001");

    // Enter in the results list locates the object: its box is shown and it is selected.
    auto* list = form->findChild<QTreeView*>();
    ASSERT_EQ(QApplication::focusWidget(), list);
    Press(Qt::Key_Return);
    ASSERT_TRUE(session_->LastShownRect().has_value());
    const ts::TavraRect shown = session_->LastShownRect()->Rect;
    const ts::TavraRect box = session_->ActiveDb()->MapObjects()->Item("BLD-0000008")->Bounds();
    EXPECT_EQ(std::vector<double>({shown.X1, shown.Y1, shown.X2, shown.Y2}),
              std::vector<double>({box.X1, box.Y1, box.X2, box.Y2}));
    EXPECT_EQ(session_->LastShownRect()->Mode, 1);
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"BLD-0000008"});

    session_->Selection()->Clear();
    Action(form, "Выделить все объекты")->trigger();
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"BLD-0000008"});

    QApplication::clipboard()->clear();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "ID\tУлица\tДом\tКорпус\tИндекс\r\nBLD-0000008\tпроспект Мира\t7\tк3\t620001\r\n");

    // Deleting the object in the host takes it out of the window's results.
    ASSERT_TRUE(session_->DeleteMapObject("BLD-0000008"));
    EXPECT_EQ(list->model()->rowCount(), 0);
}

// The search window belongs to the host's main window (a dialog to the window system, so it
// stays above it), and its error boxes are captioned with the host's title.
TEST_P(SearchEndToEndTest, TheWindowIsOwnedByTheHostWindowAndItsErrorsCarryTheHostsTitle) {
    QWidget* form = OpenSearchWindow("TemplateSearch1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), window_.get());
    EXPECT_EQ(form->windowType(), Qt::Dialog);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->transientParent(), window_->windowHandle());

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == form;
    }));
    Type(QStringLiteral("нет такой улицы"));
    std::string asked;
    ts::test::AnswerMessageBox(QMessageBox::Ok, &asked);
    Action(form, "Поиск ...")->trigger();
    EXPECT_EQ(asked.substr(asked.rfind('/') + 1), window_->windowTitle().toStdString());
    EXPECT_NE(asked.find("нет значения «нет такой улицы»"), std::string::npos) << asked;
}

TEST_P(SearchEndToEndTest, OneWindowPerTemplateUntilTheProjectCloses) {
    QWidget* first = OpenSearchWindow("TemplateSearch2");
    ASSERT_NE(first, nullptr);
    QPointer<QWidget> watched(first);
    first->hide();  // as Esc does
    EXPECT_EQ(OpenSearchWindow("TemplateSearch2"), first);
    first->showMinimized();
    window_->MacroAction("TemplateSearch2")->trigger();
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(SearchWindows(), QWidgetList{first});
    QWidget* other = OpenSearchWindow("TemplateSearch3");
    EXPECT_NE(other, first);

    // Closing the project closes every search window, hidden or not.
    first->hide();
    window_->CloseProject();
    EXPECT_TRUE(watched.isNull());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle(), QStringLiteral("Поиск"));
}

}  // namespace
}  // namespace tavra
