// The layer captions and the project tree chooser over a real demo project opened by the
// reference host, driven with real clicks and keys, its modal run included.

#include "widgets/project_tree_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

#include "host/project/demo_project.h"
#include "host/project/project_database.h"
#include "platform/errors.h"
#include "tests/host/project_fixture.h"
#include "tests/support/session_context.h"
#include "tests/support/typing.h"
#include "widgets/search_in_tree_form.h"
#include "widgets/x_tree_view.h"

namespace ts {
namespace {

// Fixture for the tests below. The demo project is written once for the suite. Each test then gets
// its own host session with that project open, and a session context built on that session, which
// is what the forms and LayerCaption take.
class ProjectTreeTest : public ::testing::Test {
protected:
    // Runs once before the first test. Every SetUp reopens the database file written here, so
    // every test sees the extra layer row inserted after it. The folder lives until
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        folder_ = new tavra::test::TTempFolder;
        tavra::WriteDemoProject(ProjectPath(), 40);
        // A layer whose map the project lacks: the host knows the layer but not its map.
        tavra::TProjectDatabase::Open(ProjectPath())
            ->Connection()
            .Exec(
                "INSERT INTO tavra_layers(id, map_id, caption, sort_order) "
                "VALUES ('ORPHAN', 'NOWHERE', 'Сирота', 0)");
    }
    // Runs after the last test, and clearing the pointer leaves no pointer to the deleted folder
    // behind.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Usable only while folder_ is set, that is between the two suite hooks.
    static std::string ProjectPath() { return folder_->Path("city.sqlite"); }

    // The session gets a settings file in the same temporary folder. The project is opened next,
    // and only then is the context built from the open session.
    void SetUp() override {
        session_ = tavra::THostSession::Create({"tester", folder_->Path("settings.sqlite")});
        session_->OpenProject(ProjectPath());
        context_ = std::make_unique<test::TSessionContext>(session_);
    }

    // Raw pointer, created and deleted by the suite hooks only.
    static tavra::test::TTempFolder* folder_;
    ComPtr<tavra::THostSession> session_;
    // Rebuilt for each test; the tests pass *context_ wherever an add-on context is expected.
    std::unique_ptr<test::TSessionContext> context_;
};

tavra::test::TTempFolder* ProjectTreeTest::folder_ = nullptr;

// The tree as "caption(ID kind){children}" per node, siblings joined by "|".
std::string TreeText(const TProjectTreeForm& form, QTreeWidgetItem* parent = nullptr) {
    // With no parent the top-level items are listed, otherwise the children of parent. The
    // function recurses into any node that has children, so a map with one layer reads "Инженерные
    // сети(UTILITIES 0){Водопровод(WATER 1)}".
    const TXTreeView& tree = *form.ProjectTree();
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    std::string text;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* node = parent ? parent->child(i) : tree.topLevelItem(i);
        // A node without a holder shows its caption only.
        const TIDHolder* holder = form.HolderOf(node);
        // "|" goes before every sibling but the first.
        text += (i ? "|" : "") + node->text(0).toStdString();
        if (holder) text += "(" + holder->Id + " " + std::to_string(holder->Kind) + ")";
        if (node->childCount()) text += "{" + TreeText(form, node) + "}";
    }
    return text;
}

QTreeWidgetItem* NodeOf(const TProjectTreeForm& form, const std::string& id) {
    // The iterator walks every item depth-first, collapsed or not, so layers of a closed map are
    // found too. The first item whose ID equals id exactly wins; nullptr means no node has it.
    for (QTreeWidgetItemIterator it(form.ProjectTree()); *it; ++it)
        if (const TIDHolder* holder = form.HolderOf(*it); holder && holder->Id == id) return *it;
    return nullptr;
}

// Clicks (or double-clicks) a node where the user sees it; its map is opened first if needed.
void ClickNode(TProjectTreeForm& form, const std::string& id, bool twice = false) {
    QTreeWidgetItem* node = NodeOf(form, id);
    ASSERT_NE(node, nullptr) << id;
    TXTreeView* tree = form.ProjectTree();
    // scrollToItem also expands collapsed ancestors, which gives a layer of a closed map a
    // non-empty rectangle to click. Without it the assertion below would fail for such a layer.
    tree->scrollToItem(node);
    const QPoint at = tree->visualItemRect(node).center();
    // An ASSERT in a void helper leaves only the helper; the calling test goes on with the failure
    // recorded.
    ASSERT_FALSE(tree->visualItemRect(node).isEmpty()) << id;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The double click follows a plain click, the way the user's first press arrives before the
    // double click.
    if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Lets handlers queued by the click run before the caller checks the form.
    QCoreApplication::processEvents();
}

// "(none)" stands for no selected holder, so the expectations stay plain string comparisons.
std::string SelectedId(const TProjectTreeForm& form) {
    const TIDHolder* holder = form.SelectedHolder();
    return holder ? holder->Id : "(none)";
}

// Runs the chooser as the usage editor does, acting on the dialog in steps once its modal run
// has started. Each step runs from the event loop after the one before, so a step that closes
// the dialog too early leaves the later ones unrun; a dialog still open after the last step is
// cancelled. Both are failures.
using TStep = std::function<void(TProjectTreeForm&)>;

// What ChooseProjectElement answered, and the ID it left in its in/out argument.
struct TChoice {
    bool Result = false;
    std::string Id;
};

// Shared through a shared_ptr by Choose and every scheduled RunNextStep, so it outlives each timer
// callback. Done counts the steps started, and Qt clears Form once the dialog object is destroyed.
struct TSteps {
    std::vector<TStep> Steps;
    std::size_t Done = 0;
    QPointer<TProjectTreeForm> Form;
};

// Choose's timer fires the first call from inside the dialog's modal loop, and that call takes the
// active modal widget as the chooser. If that widget is no TProjectTreeForm, nothing runs or is
// rescheduled, and Choose then reports that step 1 never ran. Each later call runs one step and
// schedules the next.
void RunNextStep(const std::shared_ptr<TSteps>& run) {
    if (run->Done == 0) {
        run->Form = qobject_cast<TProjectTreeForm*>(QApplication::activeModalWidget());
        if (run->Form) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(run->Form.data()));
        }
    }
    // A null form means no chooser was found or it has since been destroyed; the chain ends here.
    if (!run->Form) return;
    // Every step ran and the dialog object still exists. Cancelling ends a modal run still in
    // progress instead of letting the test wait forever.
    if (run->Done == run->Steps.size()) {
        ADD_FAILURE() << "the steps left the chooser open";
        run->Form->EndModal(TDllForm::kModalCancel);
        return;
    }
    // Done grows before the step runs, so a step that closes the dialog still counts as run.
    run->Steps[run->Done++](*run->Form);
    // Rescheduled rather than looped, so the modal loop handles the step's clicks, keys and any
    // closing before the next step starts.
    QTimer::singleShot(0, [run] { RunNextStep(run); });
}

// The first step is scheduled before the blocking call, because ChooseProjectElement returns only
// once the dialog closes; its timer fires from the dialog's own modal loop. id is a local copy the
// chooser may change. After the call, processEvents flushes any step timer still pending.
TChoice Choose(const TAddOnContext& addOn, std::string id, std::vector<TStep> steps) {
    auto run = std::make_shared<TSteps>();
    run->Steps = std::move(steps);
    QTimer::singleShot(0, [run] { RunNextStep(run); });
    TChoice choice;
    choice.Result = ChooseProjectElement(addOn, "Выберите слой", pekLayer, id);
    choice.Id = id;
    QCoreApplication::processEvents();
    // With two steps where the first closes the dialog, Done is 1 and the failure names step 2.
    EXPECT_EQ(run->Done, run->Steps.size()) << "the chooser closed before step " << run->Done + 1;
    return choice;
}

TEST_F(ProjectTreeTest, LayerCaptionIsMapAndLayerOrTheDefault) {
    EXPECT_STREQ(kNoLayerCaption, "[Не задан]");
    struct TCase {
        const char* Name;
        std::string LayerId;
        bool CloseProject;
        std::string Expected;
    };
    // Each row calls LayerCaption with kNoLayerCaption as the default. A found layer gives "[map]
    // layer". An empty, unknown or differently cased ID, a missing map or a raising host all give
    // the default.
    const TCase cases[] = {
        {"a layer of the first map", "BUILDINGS", false, "[Город] Здания"},
        {"a layer without tables", "GREENERY", false, "[Город] Зелёные насаждения"},
        {"a layer of the second map", "WATER", false, "[Инженерные сети] Водопровод"},
        {"no ID", "", false, kNoLayerCaption},
        {"an ID the host does not know", "NO_SUCH", false, kNoLayerCaption},
        {"IDs match exactly", "buildings", false, kNoLayerCaption},
        {"a layer whose map the host does not know", "ORPHAN", false, kNoLayerCaption},
        {"a host that raises on every call", "BUILDINGS", true, kNoLayerCaption},
    };
    // The row that closes the project is last, so no other row meets a closed project. The check
    // after the loop still runs on the closed project, which is why BUILDINGS gives "-" there.
    for (const TCase& c : cases) {
        if (c.CloseProject) session_->CloseProject();
        EXPECT_EQ(LayerCaption(*context_, c.LayerId, kNoLayerCaption), c.Expected) << c.Name;
    }
    // The caller's default, whatever it is.
    EXPECT_EQ(LayerCaption(*context_, "BUILDINGS", "-"), "-");
}

TEST_F(ProjectTreeTest, TheTreeListsTheMapsWithTheirLayersInTheHostsOrder) {
    TProjectTreeForm form(*context_, "Выберите слой");
    // Maps become top-level nodes of kind 0 and their layers child nodes of kind 1, in the order
    // the host gives them.
    form.Fill(pekLayer);
    EXPECT_EQ(TreeText(form),
              "Город(CITY 0){Здания(BUILDINGS 1)|Дороги(ROADS 1)|Участки(PARCELS 1)|"
              "Зелёные насаждения(GREENERY 1)}|"
              "Инженерные сети(UTILITIES 0){Водопровод(WATER 1)}");
    // Filling again starts over.
    form.Fill(pekLayer);
    // Two, not four: a second Fill clears the earlier nodes before adding.
    EXPECT_EQ(form.ProjectTree()->topLevelItemCount(), 2);
    // A null node has no holder.
    EXPECT_EQ(form.HolderOf(nullptr), nullptr);

    EXPECT_EQ(form.windowTitle().toStdString(), "Выберите слой");
    EXPECT_EQ(form.size(), QSize(338, 298));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.TreeLabel()->text().toStdString(), "&Список слоев:");
    // Through this buddy, the label's "&" mnemonic moves the focus to the tree.
    EXPECT_EQ(form.TreeLabel()->buddy(), form.ProjectTree());
    EXPECT_EQ(form.ProjectTree()->indentation(), 19);
    EXPECT_EQ(form.ProjectTree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(form.OkButton()->text().toStdString(), "ОК");
    EXPECT_EQ(form.CancelButton()->text().toStdString(), "Отмена");
    EXPECT_TRUE(form.OkButton()->isDefault());
    ASSERT_EQ(form.TreePopup()->actions().size(), 1);
    EXPECT_EQ(form.TreePopup()->actions()[0]->text().toStdString(), "Найти ...");
    EXPECT_EQ(form.FindAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
}

TEST_F(ProjectTreeTest, OkIsEnabledExactlyWhileALayerIsSelected) {
    TProjectTreeForm form(*context_, "Выберите слой");
    form.Fill(pekLayer);
    // Shown and exposed so that the clicks and keys reach laid-out widgets.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Nothing is selected yet, and OK starts enabled.
    EXPECT_EQ(SelectedId(form), "(none)");
    EXPECT_TRUE(form.OkButton()->isEnabled());

    ClickNode(form, "CITY");
    EXPECT_EQ(SelectedId(form), "CITY");
    // A map is selected, so OK is disabled.
    EXPECT_FALSE(form.OkButton()->isEnabled());
    ClickNode(form, "ROADS");
    EXPECT_EQ(SelectedId(form), "ROADS");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    // ChosenId follows the selected layer.
    EXPECT_EQ(form.ChosenId(), "ROADS");
    // Keys move the selection too: up from the map's first layer to the map.
    ClickNode(form, "BUILDINGS");
    // ClickNode opened CITY, so Up from its first layer lands on the map row.
    test::Press(Qt::Key_Up);
    EXPECT_EQ(SelectedId(form), "CITY");
    EXPECT_FALSE(form.OkButton()->isEnabled());
    // A selected map gives no chosen ID.
    EXPECT_EQ(form.ChosenId(), "");
    test::Press(Qt::Key_Down);
    EXPECT_EQ(SelectedId(form), "BUILDINGS");
    EXPECT_TRUE(form.OkButton()->isEnabled());
}

TEST_F(ProjectTreeTest, ARightClickSelectsTheNodeAndOpensTheMenuWithFind) {
    TProjectTreeForm form(*context_, "Выберите слой");
    form.Fill(pekLayer);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TXTreeView* tree = form.ProjectTree();
    // Expanded so that PARCELS has a visible row to press on.
    tree->expandAll();
    const QPoint at = tree->visualItemRect(NodeOf(form, "PARCELS")).center();
    QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The context menu event is sent by hand, between press and release at the same point.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &menu);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The right press selected the layer, and a layer keeps OK enabled.
    EXPECT_EQ(SelectedId(form), "PARCELS");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_TRUE(form.TreePopup()->isVisible());
    // Hidden so that the popup does not stay open past the check.
    form.TreePopup()->hide();
}

TEST_F(ProjectTreeTest, SelectIdFindsTheNodeWithExactlyThatIdAndShowsIt) {
    TProjectTreeForm form(*context_, "Выберите слой");
    form.Fill(pekLayer);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.SelectId("WATER"));
    EXPECT_EQ(SelectedId(form), "WATER");
    // Its map was opened so that the node can be seen.
    EXPECT_TRUE(NodeOf(form, "UTILITIES")->isExpanded());
    // A non-empty rectangle shows the row is laid out in the view.
    EXPECT_FALSE(form.ProjectTree()->visualItemRect(NodeOf(form, "WATER")).isEmpty());

    // IDs compare case-sensitively. A miss returns false and leaves the earlier selection as it
    // was.
    EXPECT_FALSE(form.SelectId("water"));
    EXPECT_FALSE(form.SelectId("NO_SUCH"));
    EXPECT_EQ(SelectedId(form), "WATER");
}

TEST_F(ProjectTreeTest, OkWithoutChangingTheSelectionAnswersFalse) {
    // The chooser opens with ROADS selected. Pressing OK leaves the ID as it came in, which counts
    // as no change.
    const TChoice choice = Choose(*context_, "ROADS", {[](TProjectTreeForm& form) {
        EXPECT_EQ(SelectedId(form), "ROADS");
        EXPECT_TRUE(form.OkButton()->isEnabled());
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    }});
    EXPECT_FALSE(choice.Result);
    EXPECT_EQ(choice.Id, "ROADS");
}

TEST_F(ProjectTreeTest, ChoosingAnotherLayerAnswersTrueAndGivesItsId) {
    // A double click on a map opens it and leaves the dialog open; Enter then takes the layer.
    const TChoice byKey =
        Choose(*context_, "ROADS",
               {[](TProjectTreeForm& form) { ClickNode(form, "UTILITIES", true); },
                [](TProjectTreeForm& form) {
                    // The double click on UTILITIES left the dialog open, so this second step runs
                    // with the map still selected.
                    EXPECT_EQ(SelectedId(form), "UTILITIES");
                    ClickNode(form, "WATER");
                    // Return triggers the default OK button once a layer is selected.
                    test::Press(Qt::Key_Return);
                }});
    EXPECT_TRUE(byKey.Result);
    EXPECT_EQ(byKey.Id, "WATER");

    // A double click on a layer takes it.
    const TChoice byMouse = Choose(
        *context_, "WATER", {[](TProjectTreeForm& form) { ClickNode(form, "GREENERY", true); }});
    EXPECT_TRUE(byMouse.Result);
    EXPECT_EQ(byMouse.Id, "GREENERY");
}

TEST_F(ProjectTreeTest, KeysOfADisabledOkDoNothingAndCancelKeepsTheId) {
    const TChoice choice = Choose(*context_, "ROADS",
                                  {[](TProjectTreeForm& form) {
                                       ClickNode(form, "PARCELS");
                                       ClickNode(form, "CITY");
                                       // With a map selected OK is disabled, so Return closes
                                       // nothing and the second step still runs. Had Return closed
                                       // the dialog, Choose would report a close before step 2.
                                       test::Press(Qt::Key_Return);
                                   },
                                   [](TProjectTreeForm&) { test::Press(Qt::Key_Escape); }});
    // Escape cancels: the result is false and the ID stays as passed in.
    EXPECT_FALSE(choice.Result);
    EXPECT_EQ(choice.Id, "ROADS");

    const TChoice byButton = Choose(*context_, "ROADS", {[](TProjectTreeForm& form) {
        // Another layer is selected before Cancel, yet the ID is not touched.
        ClickNode(form, "BUILDINGS");
        QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    }});
    EXPECT_FALSE(byButton.Result);
    EXPECT_EQ(byButton.Id, "ROADS");
}

TEST_F(ProjectTreeTest, OkWithNoLayerSelectedGivesAnEmptyId) {
    // An ID the project lacks selects nothing; OK, enabled from the start, then clears it.
    const TChoice unknown = Choose(*context_, "GONE", {[](TProjectTreeForm& form) {
        EXPECT_EQ(SelectedId(form), "(none)");
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    }});
    // "" differs from the "GONE" passed in, so the result is true with an emptied ID.
    EXPECT_TRUE(unknown.Result);
    EXPECT_EQ(unknown.Id, "");

    // Here "" goes in and "" comes back, which is no change, so the result is false.
    const TChoice empty = Choose(*context_, "", {[](TProjectTreeForm& form) {
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    }});
    EXPECT_FALSE(empty.Result);
    EXPECT_EQ(empty.Id, "");
}

TEST_F(ProjectTreeTest, FindPicksANodeOfTheTreeByTheWordsOfItsCaption) {
    const TChoice choice = Choose(*context_, "ROADS", {[](TProjectTreeForm& form) {
        // Scheduled before Ctrl+F because the search dialog runs its own modal loop inside the key
        // press; this timer fires from that loop.
        QTimer::singleShot(0, [] {
            auto* search = qobject_cast<TSearchInTreeForm*>(QApplication::activeModalWidget());
            if (!search) {
                ADD_FAILURE() << "Ctrl+F opened no search dialog";
                return;
            }
            // Starts with an empty filter; "вод" then lists Водопровод under its map.
            EXPECT_EQ(search->Filter()->text().toStdString(), "");
            // The filter box takes the focus as the dialog opens.
            EXPECT_TRUE(QTest::qWaitFor(
                [search] { return QApplication::focusWidget() == search->Filter(); }));
            test::Type(QStringLiteral("вод"));
            // The list is read only after the delayed refresh has run for the typed text.
            EXPECT_TRUE(QTest::qWaitFor([search] { return !search->RefreshDelayed(); }));
            // One top-level node: UTILITIES, the map holding WATER.
            EXPECT_EQ(search->SearchTree()->topLevelItemCount(), 1);
            // Enter with nothing chosen would stop the test at a message box.
            if (!search->SelectedElement()) {
                ADD_FAILURE() << "the search chose nothing";
                search->reject();
                return;
            }
            // Enter in the filter accepts the selected result and closes the search dialog.
            QTest::keyClick(search->Filter(), Qt::Key_Return);
        });
        // Ctrl+F is pressed while the tree holds the focus.
        EXPECT_EQ(form.ProjectTree(), QApplication::focusWidget());
        test::Press(Qt::Key_F, Qt::ControlModifier);
        // Once the search dialog has closed, the found layer is selected in the chooser.
        EXPECT_EQ(SelectedId(form), "WATER");
        EXPECT_TRUE(form.OkButton()->isEnabled());
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    }});
    EXPECT_TRUE(choice.Result);
    EXPECT_EQ(choice.Id, "WATER");
}

TEST_F(ProjectTreeTest, HostFailuresWhileFillingPassOnAndNoDialogStays) {
    // With the project closed, the first host call made while filling raises.
    session_->CloseProject();
    std::string id = "ROADS";
    try {
        // The error passes out of ChooseProjectElement; id is left as it was, and no modal dialog
        // remains.
        ChooseProjectElement(*context_, "Выберите слой", pekLayer, id);
        ADD_FAILURE() << "no error";
    } catch (const EHResultError& e) {
        // The message names the host call that failed.
        EXPECT_EQ(std::string(e.what()), "No project is open. [IGvMapProject.GetMaps]");
    }
    EXPECT_EQ(id, "ROADS");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace ts
