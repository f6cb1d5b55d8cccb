/*
 * Checks the tree search dialog and SelectInTree on a small two-map tree. Project builds a
 * TXTreeView, and TTreeViewSearchSource hands its nodes to the dialog as elements; StructSource
 * does the same for a plain structure, with some nodes refused. The dialog splits its filter into
 * words, lists the matching nodes in bold under their parents in normal type, and selects one of
 * them. Dump renders that list with depth, bold, selection and collapsed marks, so each case
 * compares a single string.
 */
#include "widgets/search_in_tree_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <map>

#include "platform/errors.h"
#include "tests/widgets/gui_script.h"
#include "widgets/x_tree_view.h"

namespace ts {
namespace {

// A plain 16×16 square, so the two image indexes give different icons.
QIcon Square(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Two maps with their layers, as the project tree chooser shows them.
struct Project {
    Project() {
        // Image 0 for maps and 1 for layers, as the Add calls below use them.
        tree.SetImages({Square(Qt::darkGreen), Square(Qt::blue)});
        Add(nullptr, "Город", 0);
        for (const char* layer :
             {"Гидрография", "Границы", "Улица Ленина", "пр. Ленина, ул. Мира", "Пулково"})
            Add("Город", layer, 1);
        Add(nullptr, "Область", 0);
        Add("Область", "Дороги", 1);
        Add("Область", "Мосты", 1);
        Add("Область", "Реки", 1);
    }

    void Add(const char* parent, const char* text, int image) {
        // nodes.at throws when the parent is not added yet, so parents must come first; the tree
        // owns the nodes.
        auto* node = parent ? new TXTreeNode(nodes.at(parent)) : new TXTreeNode(&tree);
        node->setText(0, QString::fromUtf8(text));
        node->SetImageIndex(image);
        // Keyed by text, so every text in the tree must be unique.
        nodes[text] = node;
    }

    const void* Element(const char* name) const {
        // The element pointer the source uses for this node, comparable with what the dialog
        // reports as selected.
        return TTreeViewSearchSource::Element(nodes.at(name));
    }

    TXTreeView tree;
    std::map<std::string, TXTreeNode*> nodes;
};

// Types text as key presses (QTest's own typing knows ASCII only).
void Type(QWidget* widget, const QString& text) {
    // Each character goes as a key click carrying its text with Key_unknown, so Cyrillic text
    // reaches the widget.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// "Город|.Улица Ленина*<": a dot per level, * bold, < selected, ~ a collapsed node.
std::string Dump(const TXTreeView& tree) {
    std::string out;
    // A std::function lets the lambda call itself for the children.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* parent, int depth) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* item = parent->child(i);
            // "|" between entries, none before the first.
            if (!out.empty()) out += '|';
            out += std::string(static_cast<std::size_t>(depth), '.');
            out += item->text(0).toStdString();
            if (TXTreeView::Node(item)->IsBold()) out += '*';
            if (item->isSelected()) out += '<';
            // ~ marks only nodes that have children and are collapsed.
            if (item->childCount() > 0 && !item->isExpanded()) out += '~';
            walk(item, depth + 1);
        }
    };
    walk(tree.invisibleRootItem(), 0);
    return out;
}

TEST(SearchInTreeForm, ListsTheMatchingNodesUnderTheirParentsAndSelectsByPreference) {
    struct Case {
        const char* filter;
        const char* keep;
        const char* shown;
    };
    // With "м", the filter starts "Мира" in one layer and "Мосты" in another, so both are listed
    // under their maps. The first is selected unless the kept element is among the results.
    const Case cases[] = {
        {"ул лен", nullptr, "Город|.Улица Ленина*<|.пр. Ленина, ул. Мира*"},
        {"мира ул", nullptr, "Город|.пр. Ленина, ул. Мира*<"},
        {"", nullptr, ""},
        {" \t ", nullptr, ""},
        {"xyz", nullptr, ""},
        // A layer alone: bold, under its map in normal type.
        {"реки", nullptr, "Область|.Реки*<"},
        // The map matches, and so do its first two layers: the first layer is selected.
        {"г", nullptr, "Город*|.Гидрография*<|.Границы*"},
        {"область", nullptr, "Область*<"},
        {"м", nullptr, "Город|.пр. Ленина, ул. Мира*<|Область|.Мосты*"},
        {"м", "Мосты", "Город|.пр. Ленина, ул. Мира*|Область|.Мосты*<"},
        // An element that is not listed is not kept.
        {"м", "Пулково", "Город|.пр. Ленина, ул. Мира*<|Область|.Мосты*"},
        // Words start at the text's start or after a non-letter: "р" is in no word's start.
        {"р", nullptr, "Область|.Реки*<"},
    };
    Project project;
    const TTreeViewSearchSource source(project.tree);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.filter + "' keeping " + (c.keep ? c.keep : "none"));
        TSearchInTreeForm form;
        // The second argument is the element to keep selected, the third the initial filter.
        form.Open(source, c.keep ? project.Element(c.keep) : nullptr, c.filter);
        EXPECT_EQ(Dump(*form.SearchTree()), c.shown);
        // Some node is selected exactly when the list is not empty.
        EXPECT_EQ(form.SelectedElement() != nullptr, *c.shown != '\0');
    }
}

TEST(SearchInTreeForm, ResultNodesKeepTheSourceImagesAndElements) {
    Project project;
    TSearchInTreeForm form;
    form.Open(TTreeViewSearchSource(project.tree), nullptr, "реки");
    // The result tree takes over the source's two images.
    EXPECT_EQ(form.SearchTree()->Images().size(), 2);
    const TXTreeNode* map = TXTreeView::Node(form.SearchTree()->topLevelItem(0));
    const TXTreeNode* layer = TXTreeView::Node(map->child(0));
    EXPECT_EQ(map->ImageIndex(), 0);
    EXPECT_EQ(layer->ImageIndex(), 1);
    // The layer's selected image is its normal image too.
    EXPECT_EQ(layer->SelectedIndex(), 1);
    EXPECT_EQ(form.SelectedElement(), project.Element("Реки"));
    // Root mirrors the accepted source tree, not just the matches. With "реки" it still holds both
    // maps, and Реки is the third child of the second.
    EXPECT_EQ(form.Root().Children.size(), 2u);
    EXPECT_EQ(form.Root().Children[1]->Children[2]->Element, project.Element("Реки"));
}

// Elements of a plain structure, some of which stay out of the search with their subtrees.
struct Element {
    std::string text;
    bool accept;
    std::vector<Element> children;
};

// A null parent stands for the top level. Children are fetched with at(), so a bad index raises
// std::out_of_range. The source keeps a reference to top, which must outlive it.
class StructSource : public ITreeSource {
public:
    explicit StructSource(const std::vector<Element>& top) : top_(top) {}
    QList<QIcon> Images() const override { return {}; }
    std::string Text(const void* e) const override { return e ? Of(e).text : std::string(); }
    // -1: no element has an image.
    int ImageIndex(const void*) const override { return -1; }
    const void* Child(const void* parent, int index) const override {
        return &Children(parent).at(static_cast<std::size_t>(index));
    }
    int ChildCount(const void* parent) const override {
        return static_cast<int>(Children(parent).size());
    }
    bool Accept(const void* e) const override { return Of(e).accept; }

private:
    static const Element& Of(const void* e) { return *static_cast<const Element*>(e); }
    const std::vector<Element>& Children(const void* e) const { return e ? Of(e).children : top_; }
    const std::vector<Element>& top_;
};

// Скрытое is refused, so its accepted child is never searched; "Мост старый" is refused itself.
// Root holds only the one accepted top element.
TEST(SearchInTreeForm, ElementsTheSourceDoesNotAcceptAreLeftOutWithTheirSubtrees) {
    const std::vector<Element> top = {
        {"Дороги", true, {{"Мост", true, {}}, {"Мост старый", false, {}}}},
        {"Скрытое", false, {{"Мост скрытый", true, {}}}},
    };
    TSearchInTreeForm form;
    form.Open(StructSource(top), nullptr, "мост");
    EXPECT_EQ(Dump(*form.SearchTree()), "Дороги|.Мост*<");
    EXPECT_EQ(form.Root().Children.size(), 1u);
}

TEST(SearchInTreeForm, TheTreeSourceOfATreeView) {
    Project project;
    const TTreeViewSearchSource source(project.tree);
    EXPECT_EQ(source.ChildCount(nullptr), 2);
    EXPECT_EQ(source.Child(nullptr, 1), project.Element("Область"));
    EXPECT_EQ(source.Child(project.Element("Область"), 0), project.Element("Дороги"));
    EXPECT_EQ(source.Text(project.Element("Дороги")), "Дороги");
    EXPECT_EQ(source.ImageIndex(project.Element("Дороги")), 1);
    // A null element has empty text and no image.
    EXPECT_EQ(source.Text(nullptr), "");
    EXPECT_EQ(source.ImageIndex(nullptr), -1);
    EXPECT_TRUE(source.Accept(project.Element("Реки")));
    try {
        // There are two top-level nodes, so index 2 is past the end and raises EError, while a
        // negative index fails an assertion.
        source.Child(nullptr, 2);
        ADD_FAILURE() << "no error";
    } catch (const EError& e) {
        EXPECT_STREQ(e.what(), "Index \"2\" out of bounds \"2\"");
    }
    EXPECT_THROW(source.Child(nullptr, -1), EAssertionFailed);
}

TEST(SearchInTreeForm, TypingWaitsForTheFirstPauseThenAnswersEveryChange) {
    Project project;
    TSearchInTreeForm form;
    form.Open(TTreeViewSearchSource(project.tree), nullptr, "");
    form.show();
    // Right after Open, the refresh is still waiting for its delay.
    ASSERT_TRUE(form.RefreshDelayed());
    // No events ran since the dialog was made: the delay cannot have passed yet.
    Type(form.Filter(), QStringLiteral("реки"));
    // Typed without running events, so nothing is listed yet.
    EXPECT_EQ(Dump(*form.SearchTree()), "");
    EXPECT_TRUE(form.RefreshDelayed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.RefreshDelayed(); }, 5000));
    EXPECT_EQ(Dump(*form.SearchTree()), "Область|.Реки*<");
    // After the first refresh every change is answered at once: clearing empties the list, and
    // "дор" lists Дороги without waiting.
    form.Filter()->clear();
    EXPECT_EQ(Dump(*form.SearchTree()), "");
    Type(form.Filter(), QStringLiteral("дор"));
    EXPECT_EQ(Dump(*form.SearchTree()), "Область|.Дороги*<");
    EXPECT_FALSE(form.RefreshDelayed());
}

TEST(SearchInTreeForm, ArrowAndPageKeysInTheFilterWalkTheListAndTheSelectionIsKept) {
    Project project;
    TSearchInTreeForm form;
    form.Open(TTreeViewSearchSource(project.tree), nullptr, "м");
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.RefreshDelayed(); }, 5000));
    QLineEdit* filter = form.Filter();
    // The selection starts at "пр. Ленина, ул. Мира". Map rows count too, so two Downs go through
    // Область to Мосты.
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(Dump(*form.SearchTree()), "Город|.пр. Ленина, ул. Мира*|Область|.Мосты*<");
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(form.SelectedElement(), project.Element("Область"));
    // PageUp goes to the first row and PageDown to the last.
    QTest::keyClick(filter, Qt::Key_PageUp);
    EXPECT_EQ(form.SelectedElement(), project.Element("Город"));
    QTest::keyClick(filter, Qt::Key_PageDown);
    EXPECT_EQ(form.SelectedElement(), project.Element("Мосты"));
    // The keys moved only the list's selection; the filter text and its caret stay.
    EXPECT_EQ(filter->text(), QStringLiteral("м"));
    EXPECT_EQ(filter->cursorPosition(), 1);
    // A change that leaves the same words lists the same nodes, keeping the one selected.
    QTest::keyClick(filter, Qt::Key_Space);
    // "м " gives the same word list as "м", so the listing and the selection stay.
    EXPECT_EQ(Dump(*form.SearchTree()), "Город|.пр. Ленина, ул. Мира*|Область|.Мосты*<");
}

TEST(SearchInTreeForm, OpensWithItsSizesCentredOnTheMainWindow) {
    QMainWindow main;
    main.setGeometry(200, 150, 900, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TSearchInTreeForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(form.size(), QSize(411, 313));
    EXPECT_EQ(form.minimumSize(), QSize(276, 89));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Centred on the main window's frame within two pixels in all.
    const QPoint offset = form.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    // The list fills what the 35-pixel bar leaves, 8 pixels in; the filter box stretches.
    EXPECT_EQ(form.SearchTree()->geometry(), QRect(8, 8, 411 - 16, 313 - 8 - 35));
    // Taken before the resize so the growth can be compared.
    const int filterWidth = form.Filter()->width();
    form.resize(511, 313);
    QApplication::processEvents();
    // All 100 extra pixels of width go to the filter box.
    EXPECT_EQ(form.Filter()->width(), filterWidth + 100);
    EXPECT_EQ(form.OkButton()->text(), QStringLiteral("ОК"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(form.OkButton()->isDefault());
    // A size below the minimum is clamped to it.
    form.resize(100, 40);
    EXPECT_EQ(form.size(), QSize(276, 89));
}

TEST(SelectInTree, TheNodeChosenWithOkBecomesTheTreesSelection) {
    Project project;
    project.tree.setCurrentItem(project.nodes.at("Город"));
    bool checked = false;
    // Registered before SelectInTree, since the dialog's modal run blocks that call; the handler
    // gets the dialog while it is modal.
    test::WhenModal<TSearchInTreeForm>([&](TSearchInTreeForm* form) {
        QLineEdit* filter = form->Filter();
        // The caret goes to the end of the initial text, nothing selected.
        EXPECT_TRUE(QTest::qWaitFor([&] { return filter->cursorPosition() == 2; }, 5000));
        EXPECT_FALSE(filter->hasSelectedText());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == filter; }, 5000));
        EXPECT_EQ(Dump(*form->SearchTree()), "Область|.Реки*<");
        // The filter becomes "реки", which still lists only Реки.
        Type(filter, QStringLiteral("ки"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->RefreshDelayed(); }, 5000));
        EXPECT_EQ(Dump(*form->SearchTree()), "Область|.Реки*<");
        // Tells the test afterwards that the handler ran at all.
        checked = true;
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    // The chosen node is returned and made the tree's current item.
    TXTreeNode* chosen = SelectInTree(project.tree, "ре");
    EXPECT_TRUE(checked);
    EXPECT_EQ(chosen, project.nodes.at("Реки"));
    EXPECT_EQ(project.tree.currentItem(), project.nodes.at("Реки"));
}

TEST(SelectInTree, ADoubleClickOnAResultChoosesIt) {
    Project project;
    test::WhenModal<TSearchInTreeForm>([&](TSearchInTreeForm* form) {
        TXTreeView* results = form->SearchTree();
        // With "дор", the first child of the first result map is Дороги.
        QTreeWidgetItem* roads = results->topLevelItem(0)->child(0);
        test::DoubleClick(results->viewport(), results->visualItemRect(roads).center());
    });
    EXPECT_EQ(SelectInTree(project.tree, "дор"), project.nodes.at("Дороги"));
}

TEST(SelectInTree, OkWithNothingSelectedWarnsAndStaysOpenAndCancelChoosesNone) {
    Project project;
    project.tree.setCurrentItem(project.nodes.at("Дороги"));
    QString warning;
    bool stayedOpen = false;
    test::WhenModal<TSearchInTreeForm>([&](TSearchInTreeForm* form) {
        // Registered before OK is clicked, because the warning box blocks inside that click.
        test::WhenModal<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            box->close();
        });
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
        // Read right after the warning was closed: the search dialog must still be the modal one.
        stayedOpen = form->isVisible() && QApplication::activeModalWidget() == form;
        QTest::mouseClick(form->CancelButton(), Qt::LeftButton);
    });
    // Nothing matches "xyz". Cancel returns null and leaves the current item as it was.
    EXPECT_EQ(SelectInTree(project.tree, "xyz"), nullptr);
    EXPECT_EQ(warning, QStringLiteral("ВНИМАНИЕ! Необходимо выбрать элемент."));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(project.tree.currentItem(), project.nodes.at("Дороги"));
}

}  // namespace
}  // namespace ts
