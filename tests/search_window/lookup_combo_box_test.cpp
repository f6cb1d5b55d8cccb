// The lookup combo box over the town's streets table, driven by real key and mouse events.

#include "search/window/lookup_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>

#include "platform/errors.h"
#include "search/window/lookup_popup.h"
#include "tests/search_window/town_fixture.h"

namespace ts::test {
namespace {

// The box is bound to the cached lookup table of the first item of the "Здания" template. A second
// edit box in the same window gives clicks outside the box a target.
class LookupComboBoxTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        const TTemplateItem& street = Template("Здания").Items(0);
        table_ = &cache_.GetTable(*App()->ActiveDb(), street);
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 120);
        // The window parents both widgets, so these raw pointers stay valid until window_ is
        // reset.
        box_ = new TLookupComboBox(window_.get());
        other_ = new QLineEdit(window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(box_);
        layout->addWidget(other_);
        layout->addStretch();
        box_->SetLookupTable(table_);
        // Fatal mode aborts the test the moment the list model breaks the item-model rules during
        // any later filtering.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            box_->ListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        Show(window_.get());
        // Key events go to the focused widget, so the assertion makes sure typing will reach the
        // box.
        box_->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box_);
    }
    void TearDown() override {
        // The tester goes first, while the model it watches still exists. Then the window takes
        // its child widgets with it.
        tester_.reset();
        window_.reset();
        TownTest::TearDown();
    }

    // The rows the list offers at the moment, as joined column text.
    std::string Shown() const { return ColumnText(*box_->ListModel()); }
    std::string Text() const { return box_->lineEdit()->text().toStdString(); }
    std::vector<std::string> Codes() const {
        TValueList values;
        // Collects the codes of the current choice. An empty vector means nothing is chosen.
        box_->GetCodes(&values);
        return values.Values;
    }
    // Handles the posted text events, as the event loop does after the current event.
    static void Settle() { QCoreApplication::processEvents(); }

    // table_ points into cache_. Members are destroyed in reverse order, so the cache outlives the
    // box that uses the table.
    TLookupCache cache_;
    TLookupTableCache* table_ = nullptr;
    std::unique_ptr<QWidget> window_;
    TLookupComboBox* box_ = nullptr;
    QLineEdit* other_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(LookupComboBoxTest, OffersNamesSortedWithEmptyFirstAndNoNullCodes) {
    // The empty entry comes first and the names follow in text order, so "Улица 10" sorts before
    // "Улица 2".
    EXPECT_EQ(Shown(),
              "< пусто >|Берег|Новая Речная|Республика|Речной вокзал|Садовая|Улица 1|Улица 10|"
              "Улица 11|Улица 12|Улица 2|Улица 3|Улица 4|Улица 5|Улица 6|Улица 7|Улица 8|Улица 9");
    // Before any choice, both the chosen item and the candidate are -1.
    EXPECT_EQ(box_->ItemIndex(), -1);
    EXPECT_EQ(box_->Candidate(), -1);
    EXPECT_FALSE(box_->DroppedDown());
}

TEST_F(LookupComboBoxTest, TypingFiltersAtWordStartsInAnyCase) {
    for (const QString& typed : {QStringLiteral("ре"), QStringLiteral("РЕ")}) {
        box_->lineEdit()->clear();
        Type(typed);
        // Берег has the letters after a letter, not at a word start.
        EXPECT_EQ(Shown(), "< пусто >|Новая Речная|Республика|Речной вокзал")
            << typed.toStdString();
        EXPECT_TRUE(box_->DroppedDown());
        // The empty entry stays at row 0 of every filtered list, so the first real match is
        // candidate 1.
        EXPECT_EQ(box_->Candidate(), 1);
        EXPECT_EQ(box_->TypedText(), typed.toStdString());
        // The highlight follows the candidate only once the posted events have run.
        Settle();
        EXPECT_EQ(box_->Popup()->Highlighted(), 1);
        EXPECT_EQ(Text(), typed.toStdString());
        // The caret stays at the end of the two typed letters.
        EXPECT_EQ(box_->lineEdit()->cursorPosition(), 2);
        EXPECT_EQ(QApplication::focusWidget(), box_) << "the list must not take the focus";
        // Closing the list before the next round stops the filter from carrying over.
        Press(Qt::Key_Escape);
    }
}

TEST_F(LookupComboBoxTest, TheCaretStaysWhereTheUserPutItWhenTheTextIsRestored) {
    Type("ре");
    Settle();
    // Home puts the caret at 0. "Нре" then matches no name, so only the empty entry is left.
    Press(Qt::Key_Home);
    Type("Н");
    EXPECT_EQ(Text(), "Нре");
    Settle();
    EXPECT_EQ(Text(), "Нре");
    EXPECT_EQ(box_->lineEdit()->cursorPosition(), 1);
    EXPECT_EQ(Shown(), "< пусто >");
}

TEST_F(LookupComboBoxTest, ClosingTheListChoosesTheCandidate) {
    struct Case {
        const char* name;
        QString typed;
        std::vector<int> keys;  // pressed while the list is open, before Enter
        // The row in the list as filtered when it closed: "Новая Речная" is row 1 under "ре",
        // though it is row 2 of the full list.
        int itemIndex;
        std::string text;
        // One name can carry several codes, as with "Садовая". The empty entry yields the
        // "{{null}}" code.
        std::vector<std::string> codes;
    } cases[] = {
        {"first match", "ре", {}, 1, "Новая Речная", {"2"}},
        {"moved down", "ре", {Qt::Key_Down}, 2, "Республика", {"1"}},
        {"one name, two codes", "сад", {}, 1, "Садовая", {"5", "6"}},
        {"nothing matches", "xyz", {}, -1, "", {}},
        {"the empty entry typed", "< пусто >", {}, 0, "< пусто >", {"{{null}}"}},
    };
    // The same box serves every case, so its text is cleared before each one.
    for (const Case& c : cases) {
        box_->lineEdit()->clear();
        Type(c.typed);
        for (int key : c.keys) Press(key);
        Press(Qt::Key_Return);
        Settle();
        EXPECT_FALSE(box_->DroppedDown()) << c.name;
        EXPECT_EQ(box_->ItemIndex(), c.itemIndex) << c.name;
        EXPECT_EQ(Text(), c.text) << c.name;
        // After a choice, the whole text is selected.
        EXPECT_EQ(box_->lineEdit()->selectedText().toStdString(), c.text) << c.name;
        EXPECT_EQ(Codes(), c.codes) << c.name;
    }
}

TEST_F(LookupComboBoxTest, EscapeClosesTheListAndRestoresTheTypedText) {
    Type("ре");
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // Two Downs move the candidate from 1 to 3, which is "Речной вокзал".
    EXPECT_EQ(box_->Candidate(), 3);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(Text(), "ре");
    Settle();
    // The check is repeated after the posted events, which must not overwrite the restored text.
    EXPECT_EQ(Text(), "ре");
    EXPECT_EQ(box_->ItemIndex(), -1);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(LookupComboBoxTest, TheListGrowsToTenLinesAndNeverShrinksWhileTyping) {
    EXPECT_EQ(box_->DropDownLines(), TLookupComboBox::kInitialDropDownLines);
    // The twelve streets plus the empty entry make 13 rows, so the list grows from its initial
    // size to the limit of 10 lines.
    Type("у");  // the twelve "Улица N"
    EXPECT_EQ(box_->ShownCount(), 13);
    EXPECT_EQ(box_->DropDownLines(), 10);
    const int tall = box_->Popup()->height();
    // Type appends, so the box now holds "улица 1".
    Type("лица 1");  // Улица 1, 10, 11, 12
    EXPECT_EQ(Shown(), "< пусто >|Улица 1|Улица 10|Улица 11|Улица 12");
    EXPECT_EQ(box_->DropDownLines(), 10);
    // The room stays; the list shows the five rows it has.
    EXPECT_LT(box_->Popup()->height(), tall);
}

TEST_F(LookupComboBoxTest, ClicksChooseInTheListAndCloseItOutside) {
    QStyleOptionComboBox option;
    option.initFrom(box_);
    option.editable = true;
    // The arrow's place comes from the style, with an option marked editable like the box.
    const QPoint arrow = box_->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxArrow, box_)
                             .center();
    QTest::mouseClick(box_, Qt::LeftButton, {}, arrow);
    EXPECT_TRUE(box_->DroppedDown());
    // A second click on the arrow closes the list again.
    QTest::mouseClick(box_, Qt::LeftButton, {}, arrow);
    EXPECT_FALSE(box_->DroppedDown());

    Type("ре");
    Settle();
    QListView* view = box_->Popup()->View();
    // Under "ре", row 3 of the filtered list is "Речной вокзал".
    const QRect row3 = view->visualRect(view->model()->index(3, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row3.center());
    Settle();
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(Text(), "Речной вокзал");
    EXPECT_EQ(Codes(), std::vector<std::string>{"4"});

    box_->lineEdit()->clear();
    Type("нов");
    Settle();
    // A click on the other edit box closes the list and takes the candidate, the first match for
    // "нов".
    QTest::mouseClick(other_, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(Text(), "Новая Речная");
}

TEST_F(LookupComboBoxTest, TheArrowKeysAndF4OpenAndCloseTheList) {
    Press(Qt::Key_F4);
    EXPECT_TRUE(box_->DroppedDown());
    // F4 opens the unfiltered list of all 18 rows.
    EXPECT_EQ(box_->ShownCount(), 18);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // Alt+Down closes an open list and takes what the two Downs reached.
    Press(Qt::Key_Down, Qt::AltModifier);
    Settle();
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(Text(), "Берег");
    EXPECT_EQ(Codes(), std::vector<std::string>{"3"});
}

TEST_F(LookupComboBoxTest, ChoosingTheFirstItemAsksForNull) {
    // Choosing by index, without opening the list, gives the same text and null code as a choice
    // in the list.
    box_->SetItemIndex(0);
    EXPECT_EQ(Text(), "< пусто >");
    EXPECT_EQ(Codes(), std::vector<std::string>{"{{null}}"});
}

TEST_F(LookupComboBoxTest, MissingArgumentsAreProgrammingErrors) {
    try {
        box_->SetLookupTable(nullptr);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // The message must begin with the prefix given here. rfind at 0 tests only the start.
        EXPECT_EQ(std::string(e.what()).rfind("Invalid parametr (TemplateSearch, line ", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(box_->GetCodes(nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace ts::test
