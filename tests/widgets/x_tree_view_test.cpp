/*
 * Checks TXTreeView: its check boxes in the independent, hierarchical and no-box modes, the order
 * of the events a check fires, and where the state images are painted and clicked. It also checks
 * the icon, right-click, Shift, tool tip and bold behaviour. CheckTree builds a fixed six-node
 * tree, expanded and shown. Watch hooks the three check events into one log string, Do turns short
 * action strings into user input or SetCheckState calls, and States reads every node back in
 * insertion order.
 */
#include "widgets/x_tree_view.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/errors.h"
#include "tests/widgets/gui_script.h"

namespace ts {
namespace {

// A
//   A1
//     A11
//     A12
//   A2
// B
struct CheckTree {
    // Nodes are added before SetCheckboxes so the mode applies to all of them; expandAll gives
    // every row a place to click.
    explicit CheckTree(TCheckboxesMode mode) {
        tree.resize(300, 300);
        Add(nullptr, "A");
        Add("A", "A1");
        Add("A1", "A11");
        Add("A1", "A12");
        Add("A", "A2");
        Add(nullptr, "B");
        tree.expandAll();
        tree.SetCheckboxes(mode);
        tree.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    TXTreeNode* Add(const char* parent, const char* text) {
        // The parent must already be added; order keeps insertion order for States.
        auto* node = parent ? new TXTreeNode(nodes.at(parent)) : new TXTreeNode(&tree);
        node->setText(0, QString::fromUtf8(text));
        nodes[text] = node;
        order.push_back(text);
        return node;
    }

    TXTreeNode* operator[](const std::string& name) const { return nodes.at(name); }

    // "A? A1x A11o": unchecked o, checked x, indeterminate ?.
    std::string States() const {
        std::string out;
        for (const std::string& name : order) {
            if (!out.empty()) out += ' ';
            // Any state but checked or unchecked prints "?", as every node does without check
            // boxes.
            const int state = nodes.at(name)->CheckState();
            out += name + (state == csChecked ? "x" : state == csUnchecked ? "o" : "?");
        }
        return out;
    }

    // Logs "can:A1+ chk:A1- done:A1"; nodes named in refuse answer CanCheck false, a node named
    // failOn raises from its checking event.
    void Watch(const std::string& refuse = "", const std::string& failOn = "") {
        const auto sign = [](bool check) { return check ? "+" : "-"; };
        const auto name = [](TXTreeNode* node) { return node->text(0).toStdString(); };
        // refuse and failOn are captured by value, so the handlers stay valid after Watch returns;
        // a listed node gets canCheck false.
        tree.OnNodeCanCheck = [=, this](TXTreeNode* node, bool check, bool& canCheck) {
            Log("can:" + name(node) + sign(check));
            if (Listed(refuse, name(node))) canCheck = false;
        };
        tree.OnNodeChecking = [=, this](TXTreeNode* node, bool check) {
            Log("chk:" + name(node) + sign(check));
            // The throw leaves through whatever tree call fired the event.
            if (name(node) == failOn) throw EError("Узел занят");
        };
        tree.OnNodeChecked = [=, this](TXTreeNode* node) { Log("done:" + name(node)); };
    }

    // refuse holds names separated by blanks, and a name must match one of them whole.
    static bool Listed(const std::string& names, const std::string& name) {
        std::istringstream in(names);
        for (std::string word; in >> word;)
            if (word == name) return true;
        return false;
    }

    void Log(const std::string& entry) { log += (log.empty() ? "" : " ") + entry; }

    // The state image's place worked out from the row, not from the tree's own answer.
    QPoint CheckBoxPoint(const std::string& name) const {
        const QRect row = tree.visualItemRect(nodes.at(name));
        // 8 pixels in from the row's left edge; the painting test checks that this lies inside
        // StateImageRect.
        return QPoint(row.left() + 8, row.center().y());
    }

    // "click:A1", "dclick:A1", "space:A1" (select, then Space), "set:A1=3".
    void Do(const std::string& action) {
        // Text before the first colon is the verb, the rest the target.
        const std::size_t colon = action.find(':');
        const std::string verb = action.substr(0, colon);
        std::string target = action.substr(colon + 1);
        if (verb == "click") {
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, CheckBoxPoint(target));
        } else if (verb == "dclick") {
            test::DoubleClick(tree.viewport(), CheckBoxPoint(target));
        } else if (verb == "space") {
            // Space acts on the current item.
            tree.setCurrentItem(nodes.at(target));
            QTest::keyClick(&tree, Qt::Key_Space);
        } else if (verb == "set") {
            const std::size_t eq = target.find('=');
            // The number after "=" is the state passed to SetCheckState. In the tables, 2 leaves a
            // node checked and 3 indeterminate.
            tree.SetCheckState(nodes.at(target.substr(0, eq)), std::stoi(target.substr(eq + 1)));
        } else {
            ADD_FAILURE() << "unknown action " << action;
        }
    }

    TXTreeView tree;
    std::map<std::string, TXTreeNode*> nodes;
    std::vector<std::string> order;
    std::string log;
};

// One table row: the mode, the setup actions, the nodes refusing a check, the action under test,
// and the expected log and states.
struct CheckCase {
    const char* name;
    TCheckboxesMode mode;
    const char* before;  // "set:" actions run before the events are watched
    const char* refuse;
    const char* action;
    const char* events;
    const char* states;
};

TEST(XTreeView, UserChecksFireTheEventsInOrderAndFollowTheMode) {
    // Hierarchical checks ask and announce each node before its children, and report it checked
    // only after them. Clicking A gives chk:A before chk:A1, but done:A comes last. A refused
    // child gets no chk or done and keeps its state, while its siblings and the clicked node still
    // change.
    const CheckCase cases[] = {
        {"independent click checks one node", cbmIndependent, "", "", "click:A1",
         "can:A1+ chk:A1+ done:A1", "Ao A1x A11o A12o A2o Bo"},
        {"independent space unchecks", cbmIndependent, "set:A1=2", "", "space:A1",
         "can:A1- chk:A1- done:A1", "Ao A1o A11o A12o A2o Bo"},
        {"a double click toggles twice", cbmIndependent, "", "", "dclick:A11",
         "can:A11+ chk:A11+ done:A11 can:A11- chk:A11- done:A11", "Ao A1o A11o A12o A2o Bo"},
        {"independent indeterminate fires only checked", cbmIndependent, "", "", "set:A1=3",
         "done:A1", "Ao A1? A11o A12o A2o Bo"},
        {"hierarchical check goes down: checking top-down, checked bottom-up", cbmHierarchical, "",
         "", "click:A",
         "can:A+ chk:A+ can:A1+ chk:A1+ can:A11+ chk:A11+ done:A11 can:A12+ chk:A12+ done:A12 "
         "done:A1 can:A2+ chk:A2+ done:A2 done:A",
         "Ax A1x A11x A12x A2x Bo"},
        {"unchecking a grandchild makes its parents indeterminate", cbmHierarchical, "set:A=2", "",
         "click:A12", "can:A12- chk:A12- done:A12", "A? A1? A11x A12o A2x Bo"},
        {"the last unchecked child checks the parent", cbmHierarchical, "set:A11=2", "",
         "space:A12", "can:A12+ chk:A12+ done:A12", "A? A1x A11x A12x A2o Bo"},
        {"the last unchecked child checks up to the root", cbmHierarchical, "set:A1=2", "",
         "click:A2", "can:A2+ chk:A2+ done:A2", "Ax A1x A11x A12x A2x Bo"},
        {"a refusing child keeps its state, its siblings change", cbmHierarchical, "", "A11",
         "click:A1", "can:A1+ chk:A1+ can:A11+ can:A12+ chk:A12+ done:A12 done:A1",
         "A? A1x A11o A12x A2o Bo"},
        {"a refused node is left alone with its subtree", cbmHierarchical, "", "A", "click:A",
         "can:A+", "Ao A1o A11o A12o A2o Bo"},
        {"an indeterminate node is checked by a click", cbmHierarchical, "set:A11=2", "",
         "click:A1",
         "can:A1+ chk:A1+ can:A11+ chk:A11+ done:A11 can:A12+ chk:A12+ done:A12 done:A1",
         "A? A1x A11x A12x A2o Bo"},
        {"hierarchical indeterminate goes down with checked events only", cbmHierarchical, "", "",
         "set:A1=3", "done:A11 done:A12 done:A1", "A? A1? A11? A12? A2o Bo"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per case, so no state carries over between rows.
        CheckTree t(c.mode);
        std::istringstream before(c.before);
        for (std::string action; before >> action;) t.Do(action);
        // Watched only after the setup actions, so their events stay out of the log.
        t.Watch(c.refuse);
        t.Do(c.action);
        EXPECT_EQ(t.log, c.events);
        EXPECT_EQ(t.States(), c.states);
    }
}

TEST(XTreeView, AHandlerErrorStillReportsTheParentAndUnfreezesTheTree) {
    CheckTree t(cbmHierarchical);
    t.Watch("", "A11");
    // A11's handler throws midway. A1 still gets its done event, A12 is never visited, and the
    // tree's updates are switched back on.
    EXPECT_THROW(t.tree.SetCheckState(t["A1"], csChecked), EError);
    // A12 is never reached; the parents are not recomputed after the error.
    EXPECT_EQ(t.log, "can:A1+ chk:A1+ can:A11+ chk:A11+ done:A1");
    EXPECT_EQ(t.States(), "Ao A1x A11o A12o A2o Bo");
    // After the error the tree is out of its updating state and repaints again.
    EXPECT_FALSE(t.tree.Updating());
    EXPECT_TRUE(t.tree.updatesEnabled());
}

TEST(XTreeView, AHandlerErrorOfAClickIsShownInAMessageBox) {
    CheckTree t(cbmHierarchical);
    t.Watch("", "A11");
    QString shown;
    test::WhenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        box->close();
    });
    // A click has no caller to take the error, so the tree shows it in a message box; the events
    // stop as they do in the direct call.
    t.Do("click:A1");
    EXPECT_EQ(shown, QStringLiteral("Узел занят"));
    EXPECT_EQ(t.log, "can:A1+ chk:A1+ can:A11+ chk:A11+ done:A1");
    EXPECT_TRUE(t.tree.updatesEnabled());
}

TEST(XTreeView, WithoutCheckboxesSettingAStateIsAnAssertionAndInputDoesNothing) {
    CheckTree t(cbmNone);
    t.Watch();
    try {
        t.tree.SetCheckState(t["A1"], csChecked);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // Only the prefix of the message is compared; the rest varies.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Invalid use XTreeView, checkboxes disabled (xTreeView, line ", 0),
                  0u)
            << e.what();
    }
    EXPECT_THROW(t.tree.SetCheckState(nullptr, csChecked), EAssertionFailed);
    // Without check boxes, clicks and Space fire nothing and change nothing.
    t.Do("click:A1");
    t.Do("space:A1");
    EXPECT_EQ(t.log, "");
    EXPECT_EQ(t.States(), "A? A1? A11? A12? A2? B?");
    EXPECT_TRUE(t.tree.StateImages().isEmpty());
    EXPECT_TRUE(t.tree.StateImageRect(t["A1"]).isEmpty());
}

TEST(XTreeView, SwitchingModesResetsEveryNodeWithoutEvents) {
    CheckTree t(cbmIndependent);
    t.Do("set:A1=2");
    t.Do("set:B=3");
    t.Watch();
    // Changing the mode resets every node to unchecked without events; setting the same mode again
    // keeps the states.
    t.tree.SetCheckboxes(cbmHierarchical);
    EXPECT_EQ(t.States(), "Ao A1o A11o A12o A2o Bo");
    t.Do("set:A=2");
    t.tree.SetCheckboxes(cbmHierarchical);  // unchanged: no reset
    EXPECT_EQ(t.States(), "Ax A1x A11x A12x A2x Bo");
    t.tree.SetCheckboxes(cbmIndependent);
    EXPECT_EQ(t.States(), "Ao A1o A11o A12o A2o Bo");
    t.tree.SetCheckboxes(cbmNone);
    // Without check boxes every node reads "?" and the state images are dropped; turning boxes
    // back on gives four images.
    EXPECT_EQ(t.States(), "A? A1? A11? A12? A2? B?");
    EXPECT_TRUE(t.tree.StateImages().isEmpty());
    t.tree.SetCheckboxes(cbmHierarchical);
    EXPECT_EQ(t.States(), "Ao A1o A11o A12o A2o Bo");
    EXPECT_EQ(t.tree.StateImages().size(), 4);
    // The log holds only the events of set:A=2; no mode switch added any.
    EXPECT_EQ(t.log,
              "can:A+ chk:A+ can:A1+ chk:A1+ can:A11+ chk:A11+ done:A11 can:A12+ "
              "chk:A12+ done:A12 done:A1 can:A2+ chk:A2+ done:A2 done:A");
}

TEST(XTreeView, NewNodesStartUncheckedAndHierarchicalParentsFollow) {
    CheckTree t(cbmHierarchical);
    t.Do("set:A=2");
    // A new unchecked child under a fully checked A1 makes A1 and A indeterminate.
    t.Add("A1", "A13");
    EXPECT_EQ(t.States(), "A? A1? A11x A12x A2x Bo A13o");
    // A subtree built outside the tree comes in unchecked as a whole.
    auto* c = new TXTreeNode(QStringList{QStringLiteral("C")});
    new TXTreeNode(c, QStringList{QStringLiteral("C1")});
    // A subtree built outside the tree arrives unchecked as a whole.
    t.tree.addTopLevelItem(c);
    EXPECT_EQ(c->CheckState(), csUnchecked);
    EXPECT_EQ(c->child(0)->data(0, Qt::DisplayRole).toString(), QStringLiteral("C1"));
    EXPECT_EQ(t.tree.CheckState(c->child(0)), csUnchecked);

    CheckTree independent(cbmIndependent);
    independent.Do("set:A1=2");
    independent.Add("A1", "A13");
    // In independent mode the parent keeps its own state.
    EXPECT_EQ(independent.States(), "Ao A1x A11o A12o A2o Bo A13o");
}

TEST(XTreeView, TheStateImagesArePaintedWhereTheClicksGo) {
    CheckTree t(cbmIndependent);
    t.Do("set:A1=2");
    t.Do("set:A2=3");
    const QImage shown = t.tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect box(1, 1, 13, 13);  // the opaque part of the pictures
    const auto pictureAt = [&](const char* name) {
        const QRect rect = t.tree.StateImageRect(t[name]);
        // Each state rectangle holds the point that the click helper uses.
        EXPECT_TRUE(rect.contains(t.CheckBoxPoint(name))) << name;
        return shown.copy(box.translated(rect.topLeft()));
    };
    const auto picture = [&](int state) {
        // StateImages is indexed by the state value itself.
        return t.tree.StateImages().at(state).toImage().copy(box).convertToFormat(
            QImage::Format_RGB32);
    };
    EXPECT_EQ(pictureAt("A"), picture(csUnchecked));
    EXPECT_EQ(pictureAt("A1"), picture(csChecked));
    EXPECT_EQ(pictureAt("A2"), picture(csIndeterminate));
    EXPECT_NE(picture(csUnchecked), picture(csChecked));
    EXPECT_NE(picture(csChecked), picture(csIndeterminate));
    EXPECT_NE(t.tree.DisabledStateImages().at(csChecked).toImage(),
              t.tree.StateImages().at(csChecked).toImage());
    // The text is not part of the check box.
    t.Watch();
    // A click on the text only makes the node current.
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.tree.TextRect(t["A11"]).center());
    EXPECT_EQ(t.log, "");
    EXPECT_EQ(t.tree.currentItem(), t["A11"]);
}

TEST(XTreeView, ThePointerOverACheckBoxIsAHand) {
    CheckTree t(cbmIndependent);
    QTest::mouseMove(t.tree.viewport(), t.CheckBoxPoint("A12"));
    EXPECT_EQ(t.tree.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(t.tree.viewport(), t.tree.TextRect(t["A12"]).center());
    EXPECT_EQ(t.tree.viewport()->cursor().shape(), Qt::ArrowCursor);
}

// A plain one-colour icon for the icon tests.
QIcon Square(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

TEST(XTreeView, IconClicksAndPointerMovesReportTheNodeOfTheIcon) {
    CheckTree t(cbmIndependent);
    t.tree.SetImages({Square(Qt::red), Square(Qt::blue)});
    for (const auto& [name, node] : t.nodes) node->SetImageIndex(0);
    // Lets the tree lay out the icons before their rectangles are read.
    QApplication::processEvents();
    std::string log;
    t.tree.OnIconClick = [&](QTreeWidgetItem* node, Qt::MouseButton button,
                             Qt::KeyboardModifiers shift, int, int) {
        log += "click:" + node->text(0).toStdString() + (button == Qt::LeftButton ? "L" : "R") +
               (shift & Qt::ShiftModifier ? "S " : " ");
    };
    t.tree.OnMouseOverIcon = [&](QTreeWidgetItem* node, Qt::KeyboardModifiers, int, int) {
        log += "over:" + (node ? node->text(0).toStdString() : std::string("-")) + " ";
    };
    const QRect icon = t.tree.IconRect(t["A12"]);
    ASSERT_FALSE(icon.isEmpty());
    // The icon sits between the state image and the text.
    EXPECT_GE(icon.left(), t.tree.StateImageRect(t["A12"]).right());
    EXPECT_LE(icon.right(), t.tree.TextRect(t["A12"]).left());
    QTest::mouseMove(t.tree.viewport(), icon.center());
    QTest::mouseMove(t.tree.viewport(), t.tree.TextRect(t["A12"]).center());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, icon.center());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.tree.TextRect(t["A12"]).center());
    // Moving off the icon reports a null node as "-", and a click on the text reports no icon
    // click.
    EXPECT_EQ(log, "over:A12 over:- click:A12LS ");
    // The selected image shows while the node is selected.
    t["A12"]->SetSelectedIndex(1);
    // The text click made A12 current, so its decoration shows image 1; once B is current, A12
    // falls back to image 0.
    EXPECT_EQ(t["A12"]->data(0, Qt::DecorationRole).value<QIcon>().cacheKey(),
              t.tree.Images().at(1).cacheKey());
    t.tree.setCurrentItem(t["B"]);
    EXPECT_EQ(t["A12"]->data(0, Qt::DecorationRole).value<QIcon>().cacheKey(),
              t.tree.Images().at(0).cacheKey());
}

TEST(XTreeView, ARightClickSelectsTheNodeUnderThePointerOrNone) {
    CheckTree t(cbmNone);
    t.tree.setCurrentItem(t["A"]);
    // A right click on a row selects it; below the last row it clears both the selection and the
    // current item.
    QTest::mouseClick(t.tree.viewport(), Qt::RightButton, {}, t.tree.TextRect(t["A2"]).center());
    EXPECT_EQ(t.tree.selectedItems(), QList<QTreeWidgetItem*>{t["A2"]});
    const QRect last = t.tree.visualItemRect(t["B"]);
    QTest::mouseClick(t.tree.viewport(), Qt::RightButton, {},
                      QPoint(last.center().x(), last.bottom() + 40));
    EXPECT_TRUE(t.tree.selectedItems().isEmpty());
    EXPECT_EQ(t.tree.currentItem(), nullptr);
}

TEST(XTreeView, ShiftChangesAreReportedOncePerPressAndRelease) {
    CheckTree t(cbmNone);
    int changes = 0;
    t.tree.OnShiftStateChanged = [&] { ++changes; };
    QTest::keyPress(&t.tree, Qt::Key_Shift);
    // An auto-repeated Shift press counts as no change.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
    QApplication::sendEvent(&t.tree, &repeat);
    EXPECT_EQ(changes, 1);
    QTest::keyRelease(&t.tree, Qt::Key_Shift);
    EXPECT_EQ(changes, 2);
    // Other keys are not reported.
    QTest::keyClick(&t.tree, Qt::Key_A);
    EXPECT_EQ(changes, 2);
}

TEST(XTreeView, ToolTipsComeFromTheOwnerStartingWithTheNodeText) {
    CheckTree t(cbmNone);
    t["A11"]->setToolTip(0, QStringLiteral("own tip"));
    t.tree.OnInfoTip = [](QTreeWidgetItem* node, QString& tip) {
        if (node->text(0) == QStringLiteral("A11")) tip += QStringLiteral(" — слой");
    };
    const QPoint at = t.tree.TextRect(t["A11"]).center();
    QHelpEvent help(QEvent::ToolTip, at, t.tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(t.tree.viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    // The shown tip starts from the node text and the handler appends to it; the item's own tip is
    // not part of it.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("A11 — слой"));
    QToolTip::hideText();
}

TEST(XTreeView, BoldIsSetAndClearedButIgnoredWhileTheNodeIsDeleted) {
    CheckTree t(cbmNone);
    t["A1"]->SetBold(true);
    EXPECT_TRUE(t["A1"]->IsBold());
    EXPECT_TRUE(t["A1"]->font(0).bold());
    t["A1"]->SetBold(false);
    EXPECT_FALSE(t["A1"]->IsBold());

    bool sawDeleting = false;
    bool boldWhileDeleting = true;
    t.tree.setCurrentItem(t["A2"]);
    QObject::connect(&t.tree, &QTreeWidget::currentItemChanged,
                     [&](QTreeWidgetItem*, QTreeWidgetItem* previous) {
                         TXTreeNode* node = TXTreeView::Node(previous);
                         if (!node) return;
                         sawDeleting = node->Deleting();
                         node->SetBold(true);
                         boldWhileDeleting = node->IsBold();
                     });
    // Deleting the current A2 fires currentItemChanged with A2 as previous. During that, Deleting
    // is true and SetBold is ignored.
    delete t["A2"];
    EXPECT_TRUE(sawDeleting);
    EXPECT_FALSE(boldWhileDeleting);
}

}  // namespace
}  // namespace ts
