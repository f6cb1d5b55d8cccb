// The host window with the built module (and the recording module) really loaded: menus and
// toolbars from their macros, macros run from buttons and keys, deleting and closing.

#include "host/gui/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QAction>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "host/gui/map_view.h"
#include "host/gui/open_project_dialog.h"
#include "host/project/demo_project.h"
#include "host/project/sqlite_connection.h"
#include "platform/errors.h"
#include "tests/host_gui/host_window_fixture.h"
#include "tests/support/modal_window.h"

namespace tavra {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// Formats an address with printf's %p, the form the tests below compare against the recording
// module's log; 32 bytes hold any pointer's hex text.
std::string Pointer(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Joins the object names of the container's actions in their order with "|", with no leading
// separator. Two actions A and B give "A|B", and a container without actions gives "".
std::string ActionNames(QWidget* container) {
    std::string names;
    for (QAction* action : container->actions())
        names += (names.empty() ? "" : "|") + action->objectName().toStdString();
    return names;
}

class MainWindowTest : public test::THostWindowTest {
protected:
    // Writes a fresh demo project into the test's folder and returns its path, so each test opens
    // its own file.
    std::string Demo() {
        const std::string path = Path("demo.tavra");
        WriteDemoProject(path, 30);
        return path;
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions. A
    // missing toolbar is reported with its name and comes back null for the caller to ASSERT on.
    QToolBar* Toolbar(const char* name) {
        auto* toolbar = window_->findChild<QToolBar*>(QString::fromUtf8(name));
        EXPECT_NE(toolbar, nullptr) << name;
        return toolbar;
    }
    // One "source: text" line per reported error, in report order. With no reports it is "", which
    // is what the tests compare against.
    std::string Reports() const {
        std::string text;
        for (const auto& e : session_->ReportedErrors()) text += e.Source + ": " + e.Text + "\n";
        return text;
    }
};

TEST_F(MainWindowTest, MenusComeFromTheModulesMacros) {
    RegisterTemplateSearch();
    Open(Demo());
    EXPECT_EQ(window_->windowTitle().toStdString(), "Tavra — demo.tavra");
    EXPECT_EQ(session_->MainWindowHandle(), static_cast<QWidget*>(window_.get()));

    // The host's own menus first, then the add-on's in the order its macros name them.
    EXPECT_EQ(Items(window_->menuBar()), "&Файл >|&Правка >|&Вид >|&Поиск >|С&ервис >");
    EXPECT_EQ(Items(Menu("&Поиск")),
              "По &адресу [Ctrl+Shift+A]|Здания по &описанию|Объекты на &улице [Ctrl+Shift+U]");
    QMenu* service = Menu("С&ервис");
    ASSERT_TRUE(service);
    EXPECT_EQ(Items(service), "&Поиск по шаблону >");
    EXPECT_EQ(Items(Menu("&Поиск по шаблону", service)), "По &шаблону...|&Настройка...");
    // Building every menu and toolbar from the macros must not have produced a single report.
    EXPECT_EQ(Reports(), "");
}

TEST_F(MainWindowTest, ToolbarButtonsShowTheModulesBitmaps) {
    RegisterTemplateSearch();
    Open(Demo());
    QToolBar* toolbar = Toolbar("Поиск по шаблону");
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(ActionNames(toolbar),
              "TemplateSearch1|TemplateSearch2|TemplateSearch3|TemplateSearchByTemplate|"
              "TemplateSearchOptions");

    // Each of these icons must carry exactly one size, 16 by 15, and no scaled copies.
    for (const char* name : {"TemplateSearchOptions", "TemplateSearchByTemplate"}) {
        const QIcon icon = window_->MacroAction(name)->icon();
        ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 15)}) << name;
    }
    // The gear's top row is "DDDDDD000DDDDDDD": fuchsia (the bottom-left colour) is
    // transparent, the rest as drawn.
    const QImage gear =
        window_->MacroAction("TemplateSearchOptions")->icon().pixmap(QSize(16, 15)).toImage();
    EXPECT_EQ(qAlpha(gear.pixel(0, 0)), 0);
    // Column 6 is the first "0" of that row, so it stays opaque black. The pixel below checks the
    // second row.
    EXPECT_EQ(gear.pixel(6, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(gear.pixel(7, 1), qRgba(0xC0, 0xC0, 0xC0, 255));

    // The third template has no icon: its button shows text.
    QAction* third = window_->MacroAction("TemplateSearch3");
    EXPECT_TRUE(third->icon().isNull());
    // The toolbar creates one QToolButton per action. Without an icon, the button must fall back
    // to showing text instead of an empty face.
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(third));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->text().isEmpty());
}

TEST_F(MainWindowTest, AClickOnAToolbarButtonRunsItsMacro) {
    RegisterTemplateSearch();
    // Only administrators may change the demo's templates; the module says so in a message box.
    Open(Demo(), "guest", /*recordErrors=*/false);
    QAction* options = window_->MacroAction("TemplateSearchOptions");
    ASSERT_TRUE(options);
    // Clicks the toolbar's own button widget rather than triggering the action, so the button's
    // click path is what runs the macro.
    QTest::mouseClick(Toolbar("Поиск по шаблону")->widgetForAction(options), Qt::LeftButton);

    EXPECT_EQ(Reports(),
              std::string(test::kTemplateSearchDescription) + ": " + test::kAdminOnlyText + "\n");
    const auto boxes = window_->findChildren<QMessageBox*>("errorMessageBox");
    // Exactly one box is expected. It is closed at the end so it does not outlive the test.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->text().toStdString(), test::kAdminOnlyText);
    EXPECT_EQ(boxes[0]->windowTitle().toStdString(), test::kTemplateSearchDescription);
    boxes[0]->close();
}

TEST_F(MainWindowTest, MacrosOfTwoAddOnsShareMenusAndTheirKeysRunThem) {
    RegisterTemplateSearch();
    RegisterRecorder();
    Open(Demo());
    // The add-ons got the window as owner before they connected.
    const std::string window = Pointer(static_cast<QWidget*>(window_.get()));
    EXPECT_THAT(RecorderLog(),
                StartsWith("connect main=" + window + " application=" + window + "\n"));

    EXPECT_EQ(Items(Menu("С&ервис")), "&Поиск по шаблону >|Record [Ctrl+R]");
    // Images without a toolbar name go to a toolbar named after their add-on; an image that
    // cannot be read leaves a text button and a report.
    QToolBar* recorder = Toolbar("Recorder");
    ASSERT_TRUE(recorder);
    // The actions keep the order in which the add-on lists its macros, including the two whose
    // images could not be used.
    EXPECT_EQ(ActionNames(recorder), "RecorderBadBitmap|RecorderPicture|RecorderNotABmp");
    EXPECT_TRUE(window_->MacroAction("RecorderBadBitmap")->icon().isNull());
    EXPECT_TRUE(window_->MacroAction("RecorderNotABmp")->icon().isNull());
    EXPECT_EQ(window_->MacroAction("RecorderPicture")->icon().availableSizes(),
              QList<QSize>{QSize(2, 2)});
    // Only the message text is matched, because other reports may stand before or after it.
    EXPECT_THAT(Reports(), HasSubstr("GetMacroBitmap(13) announced 100 bitmap bytes"));
    EXPECT_THAT(Reports(),
                HasSubstr("Tavra: Recorder: the image of macro \"RecorderNotABmp\" is no readable "
                          "BMP\n"));
    // In no menu and on no toolbar: the macro has no action.
    EXPECT_EQ(window_->MacroAction("RecorderFail"), nullptr);

    // The log is cleared so that only what the key press causes is compared. Ctrl+R is sent to the
    // map view and still reaches the window's Record shortcut.
    ClearRecorderLog();
    QTest::keyClick(window_->MapView(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(RecorderLog(), "execute 10 0\n");
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectedObjectAndTellsTheAddOns) {
    RegisterTemplateSearch();
    RegisterRecorder();
    Open(Demo());
    std::string id;
    {
        TDbStatement ids = session_->Project().LayerObjectIds("BUILDINGS");
        ASSERT_TRUE(ids.Step());
        id = ids.Text(0);
    }
    session_->Selection()->Select(id, 0);
    EXPECT_EQ(window_->SelectionText().toStdString(), "Выбрано объектов: 1");
    EXPECT_TRUE(window_->DeleteObjectsAction()->isEnabled());
    ClearRecorderLog();
    // Kept so the test can check at the end that deleting added no report.
    const std::string reportedBefore = Reports();

    // Asked first; "No" (the default) keeps the object.
    std::string asked;
    // Arms the answer for the next message box and stores its text and title in asked, joined by
    // "/".
    ts::test::AnswerMessageBox(QMessageBox::No, &asked);
    // Declining must leave the object in the project and tell no add-on anything, so the recorder
    // log stays empty.
    QTest::keyClick(window_->MapView(), Qt::Key_Delete);
    EXPECT_EQ(asked, "Удалить выделенный объект из проекта?/Tavra");
    EXPECT_TRUE(session_->Project().FindObject(id));
    EXPECT_EQ(RecorderLog(), "");

    // The second time, "Yes" is armed and the action is triggered directly rather than through the
    // key.
    ts::test::AnswerMessageBox(QMessageBox::Yes, nullptr);
    window_->DeleteObjectsAction()->trigger();

    EXPECT_FALSE(session_->Project().FindObject(id));
    EXPECT_FALSE(window_->MapView()->Scene().Find(id).has_value());
    EXPECT_EQ(window_->SelectionText().toStdString(), "Выбрано объектов: 0");
    EXPECT_FALSE(window_->DeleteObjectsAction()->isEnabled());
    // The notification lists the map, the layer and the object's id; the checks match only its
    // start and its end.
    EXPECT_THAT(RecorderLog(), StartsWith("notify 128 [CITY|BUILDINGS|BLD_MAIN|"));
    EXPECT_THAT(RecorderLog(), EndsWith("|" + id + "] project readable\n"));
    // The template search module read item 4 and answered S_OK.
    EXPECT_EQ(Reports(), reportedBefore);
}

TEST_F(MainWindowTest, ClosingTheWindowClosesTheProjectAndDisconnectsTheAddOns) {
    RegisterRecorder();
    test::WriteMapProject(Path("map.tavra"));
    Open(Path("map.tavra"));
    // Exactly one add-on is registered here, so exactly one connection is expected.
    ASSERT_EQ(addOns_->ConnectedCount(), 1u);
    ClearRecorderLog();

    window_->close();

    // On close the add-on is first told that the project is going, and only then disconnected.
    EXPECT_EQ(RecorderLog(), "notify 2 [" + Path("map.tavra") + "] project readable\ndisconnect\n");
    EXPECT_EQ(addOns_->ConnectedCount(), 0u);
    EXPECT_FALSE(session_->HasProject());
    // Only the host's own three menus remain: the add-on's menu entries and actions are removed
    // together with the connection.
    EXPECT_EQ(Items(window_->menuBar()), "&Файл >|&Правка >|&Вид >");
    EXPECT_EQ(window_->MacroAction("RecorderRun"), nullptr);
    EXPECT_EQ(window_->windowTitle().toStdString(), "Tavra");

    // Destroying the window must clear the handle the session gave out to add-ons.
    window_.reset();
    EXPECT_EQ(session_->MainWindowHandle(), nullptr);
}

TEST_F(MainWindowTest, OpeningAnotherProjectReconnectsTheAddOnsAndRebuildsTheirCommands) {
    RegisterRecorder();
    test::WriteMapProject(Path("first.tavra"));
    test::WriteMapProject(Path("second.tavra"));
    Open(Path("first.tavra"));
    ClearRecorderLog();

    // Opening goes through the window itself, so the old project is closed and its add-ons
    // disconnected before the new one is loaded.
    window_->OpenProject(Path("second.tavra"));

    const std::string window = Pointer(static_cast<QWidget*>(window_.get()));
    // The recorder connects again with the same window. That window is the owner for both the main
    // and the application handle.
    EXPECT_EQ(RecorderLog(), "notify 2 [" + Path("first.tavra") +
                                 "] project readable\ndisconnect\nconnect main=" + window +
                                 " application=" + window + "\n");
    EXPECT_EQ(window_->windowTitle().toStdString(), "Tavra — second.tavra");
    // Built once, not added to the old ones.
    EXPECT_EQ(Items(Menu("С&ервис")), "Record [Ctrl+R]");
    EXPECT_EQ(window_->findChildren<QToolBar*>("Recorder").size(), 1);

    // A file that is no project leaves the open one as it was.
    EXPECT_THROW(window_->OpenProject(Path("missing.tavra")), ts::EError);
    EXPECT_EQ(session_->Project().Path(), Path("second.tavra"));
    EXPECT_EQ(addOns_->ConnectedCount(), 1u);
}

}  // namespace
}  // namespace tavra

namespace tavra {
namespace {

// Uses THostWindowTest unchanged; MainWindowTest's helpers are not needed here.
class MainWindowPlaceTest : public test::THostWindowTest {};

// The window comes back where the user left it; without a project it says how to open one.
TEST_F(MainWindowPlaceTest, TheWindowRemembersItsPlaceAndSaysHowToOpenAProject) {
    test::WriteMapProject(Path("map.tavra"));
    Open(Path("map.tavra"));
    auto* hint = window_->findChild<QLabel*>("noProjectLabel");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());
    // The new size is set before closing, so it is the size the window stores.
    window_->resize(700, 500);
    // With the project closed, the hint takes the map view's place in the window.
    window_->CloseProject();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(window_->MapView()->isVisible());
    EXPECT_THAT(hint->text().toStdString(), HasSubstr("«Файл → Открыть проект...» (Ctrl+O)"));
    window_->close();
    window_.reset();

    // A new window on the same project must come back at the stored size, with the map shown
    // again.
    Open(Path("map.tavra"));
    EXPECT_EQ(window_->size(), QSize(700, 500));
    EXPECT_TRUE(window_->MapView()->isVisible());
}

// The open dialog lists folders and projects only: not the user's settings nor other files.
TEST_F(MainWindowPlaceTest, TheOpenDialogOffersProjectsOnly) {
    const std::string folder = Path("projects");
    // Besides a project and a subfolder, the folder holds an SQLite file that is no project, a
    // user settings database, and a text file with the project extension. The dialog must hide all
    // three.
    std::filesystem::create_directories(folder + "/sub");
    test::WriteMapProject(folder + "/city.tavra");
    TSqliteConnection(folder + "/notes.sqlite", TSqliteConnection::Mode::CreateNew)
        .Exec("CREATE TABLE notes(x)");
    {
        // Creating a session and writing a setting makes a real settings database. The block
        // closes it before the dialog looks at the folder.
        auto other = THostSession::Create({"tester", folder + "/settings.sqlite"});
        other->Settings()->WriteString(3, 0, "k", "v");
    }
    // Because this file carries the project extension, only its content can rule it out.
    std::ofstream(folder + "/text.tavra") << "SQLite format 3 is not in this file";

    TOpenProjectDialog dialog(nullptr);
    auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The spy is attached before the directory is set, so a directoryLoaded signal emitted during
    // setDirectory or show is not missed.
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.show();
    // wait() only sees signals that arrive while it waits. count() covers the case where loading
    // had already finished.
    ASSERT_TRUE(loaded.wait(5000) || loaded.count() > 0);
    const QAbstractProxyModel* shown = dialog.proxyModel();
    // The folder's index in the file model is mapped through the dialog's proxy, since the proxy
    // holds the rows that are actually shown.
    const QModelIndex root = dialog.proxyModel()->mapFromSource(
        files->index(QString::fromStdString(folder)));
    std::set<std::string> names;
    // Polls until the proxy shows rows, because filtering can finish after the directory has
    // loaded.
    QTRY_VERIFY(shown->rowCount(root) > 0);
    for (int row = 0; row < shown->rowCount(root); ++row)
        names.insert(shown->index(row, 0, root).data().toString().toStdString());
    EXPECT_EQ(names, (std::set<std::string>{"city.tavra", "sub"}));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Открыть проект");
}

}  // namespace
}  // namespace tavra
