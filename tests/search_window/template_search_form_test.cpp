// The search window itself: its layout, field boxes, keys, hiding, closing, modal runs and the
// place it keeps in the user's settings.

#include "search/window/template_search_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "platform/errors.h"
#include "search/window/column_fit.h"
#include "search/window/lookup_combo_box.h"
#include "search/window/search_list_view.h"
#include "tests/search_window/town_fixture.h"
#include "widgets/pane.h"

namespace ts::test {
namespace {

using TAction = TTemplateSearchForm::TAction;

class SearchFormTest : public TownTest {
protected:
    QLineEdit* Edit(int i) const { return qobject_cast<QLineEdit*>(form_->FieldBox(i)); }
    TLookupComboBox* Combo(int i) const {
        return qobject_cast<TLookupComboBox*>(form_->FieldBox(i));
    }
    QColor TextColor(int i) const { return Edit(i)->palette().color(QPalette::Text); }
    static QColor Highlight() { return QApplication::palette().color(QPalette::Highlight); }
    static QColor NormalText() { return QApplication::palette().color(QPalette::Text); }
    QRect Place() const { return form_->geometry(); }
};

// Builds the form twice: a bare one to record the default geometry and fields-box height, then an
// initialized one. The expected height is the bare 248 plus what three rows need, minus the fields
// box's starting height.
TEST_F(SearchFormTest, InitializeMakesALabelledBoxPerSearchableItemAndFitsTheWindow) {
    int initialFieldsHeight = 0;
    {
        TTemplateSearchForm bare(nullptr);
        initialFieldsHeight = bare.FieldsBox()->height();
        EXPECT_EQ(bare.geometry(), QRect(335, 179, 430, 248));
    }
    MakeForm("Здания", false);
    EXPECT_EQ(form_->windowTitle(), "Поиск");
    ASSERT_EQ(form_->FieldBoxCount(), 3);
    const char* captions[] = {"Улица", "Название", "Этажей"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form_->FieldLabel(i)->text(), captions[i]);
    EXPECT_NE(Combo(0), nullptr);
    EXPECT_NE(Edit(1), nullptr);
    EXPECT_NE(Edit(2), nullptr);
    // The streets lookup box is expected to offer 18 entries.
    EXPECT_EQ(Combo(0)->ShownCount(), 18);

    // The boxes stand where the arithmetic puts them for their measured sizes.
    std::vector<TSizeI> labels, boxes;
    for (int i = 0; i < 3; ++i) {
        labels.push_back({form_->FieldLabel(i)->width(), form_->FieldLabel(i)->height()});
        boxes.push_back({form_->FieldBox(i)->width(), form_->FieldBox(i)->height()});
    }
    // The expected places come from the same layout arithmetic fed with the sizes the widgets
    // actually got. A font change therefore moves expectation and widgets together.
    const TFieldBoxArrangement expected =
        PlaceFieldBoxes(labels, boxes, form_->FieldsBox()->width());
    ASSERT_GT(expected.rowHeight, 0);
    for (int i = 0; i < 3; ++i) {
        const TPlaceI& box = expected.boxes[static_cast<std::size_t>(i)];
        EXPECT_EQ(form_->FieldBox(i)->geometry(), QRect(box.left, box.top, box.width, box.height));
        const TPlaceI& label = expected.labels[static_cast<std::size_t>(i)];
        EXPECT_EQ(form_->FieldLabel(i)->pos(), QPoint(label.left, label.top));
    }
    EXPECT_EQ(form_->FindPane()->MinSize(), expected.paneMinSize);
    EXPECT_EQ(form_->FindPane()->Percent(), 38);
    EXPECT_EQ(Place(),
              QRect(335, 179, 430,
                    248 + NeededFieldsHeight(3, expected.rowHeight) - initialFieldsHeight));

    // Every item has a column, the non-searchable one too, fitted to its caption.
    const auto& columns = form_->SearchListModel()->Columns();
    EXPECT_EQ(columns, (std::vector<std::string>{"Улица", "Название", "Этажей", "Примечание"}));
    const QFontMetrics metrics(form_->SearchListView()->font());
    // Each column width is its caption's pixel advance in the list view's font plus
    // kColumnTextMargin. This includes Примечание, which has no field box.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(
            form_->SearchListView()->columnWidth(c),
            metrics.horizontalAdvance(QString::fromStdString(columns[c])) + kColumnTextMargin);
    EXPECT_EQ(form_->SearchListModel()->rowCount(), 0);

    EXPECT_EQ(form_->FieldBox(2)->width(), FieldBoxWidth(expected, form_->FieldsBox()->width()));
    Show(form_);
    EXPECT_EQ(QApplication::focusWidget(), form_->FieldBox(0));
    // Anchored to both sides: a wider window widens the boxes.
    form_->resize(form_->width() + 100, form_->height());
    EXPECT_EQ(form_->FieldBox(2)->width(),
              FieldBoxWidth(expected, form_->FieldsBox()->viewport()->width()));
    EXPECT_EQ(form_->FieldBox(2)->x(), expected.boxLeft);
}

// Checks the toolbar's order with separators shown as "-", and that each action has a tooltip, an
// icon and a 28x26 button. Select-all starts disabled, before any results exist.
TEST_F(SearchFormTest, TheToolbarCarriesTheFourActionsWithTheirHints) {
    MakeForm("Здания");
    std::string order;
    for (QAction* a : form_->ToolBar()->actions())
        order += (order.empty() ? "" : "|") + (a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(order, "Поиск ...|-|Спозицонировать|Копировать список|-|Выделить все объекты");
    const struct {
        TAction action;
        const char* hint;
    } hints[] = {{TAction::Find, "Поиск ..."},
                 {TAction::LocateOnMap, "Спозицонировать на карте"},
                 {TAction::CopyResultsToClipboard, "Копировать список в буфер обмена"},
                 {TAction::SelectAll, "Выделить все объекты"}};
    for (const auto& h : hints) {
        QAction* a = form_->Action(h.action);
        EXPECT_EQ(a->toolTip(), h.hint);
        EXPECT_FALSE(a->icon().isNull()) << h.hint;
        EXPECT_EQ(form_->ToolBar()->widgetForAction(a)->size(), QSize(28, 26)) << h.hint;
    }
    EXPECT_FALSE(form_->Action(TAction::SelectAll)->isEnabled());
}

// Показ has only a non-searchable item, so there is no field box and Alt+1 has nowhere to send the
// focus. Find still lists every BLD building.
TEST_F(SearchFormTest, ATemplateWithoutSearchableItemsHasNoBoxesAndStillFinds) {
    MakeForm("Показ");
    EXPECT_EQ(form_->FieldBoxCount(), 0);
    EXPECT_EQ(form_->FindPane()->MinSize(), 0);
    QWidget* focus = QApplication::focusWidget();
    Press(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), focus);

    QTest::mouseClick(form_->ToolBar()->widgetForAction(form_->Action(TAction::Find)),
                      Qt::LeftButton);
    // All six buildings are found. B3's NULL name is shown as the empty text and listed first.
    EXPECT_EQ(ColumnText(*form_->SearchListModel()), "< пусто >|Аптека|Больница|Гараж|Почта|Школа");
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 6");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(form_->isVisible());
}

// Tab moves from the street combo to the name edit. Only the exact text "< пусто >" turns
// highlighted. A trailing space or different letter case counts as ordinary text, and an empty box
// is not highlighted.
TEST_F(SearchFormTest, TheEmptyTextIsHighlightedAndCollectedAsNull) {
    MakeForm("Здания");
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Edit(1));
    struct Case {
        QString text;
        bool highlighted;
    } cases[] = {{"< пусто >", true}, {"< пусто > ", false}, {"< ПУСТО >", false}, {"", false}};
    for (const Case& c : cases) {
        Edit(1)->clear();
        Type(c.text);
        EXPECT_EQ(TextColor(1), c.highlighted ? Highlight() : NormalText()) << c.text.toStdString();
    }
    Edit(1)->clear();
    // Ctrl+0 fills the focused edit with the empty text, which is then highlighted like typed
    // text.
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Edit(1)->text(), "< пусто >");
    EXPECT_EQ(TextColor(1), Highlight());

    TValueLists values;
    form_->CollectValues(values);
    // One value list per template item, non-searchable ones included. The highlighted text is
    // collected as "{{null}}", while the empty floors box gives one empty string.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(values[0]->Values.empty());  // the lookup box has no choice yet
    EXPECT_EQ(values[1]->Values, std::vector<std::string>{"{{null}}"});
    EXPECT_EQ(values[2]->Values, std::vector<std::string>{""});
    EXPECT_TRUE(values[3]->Values.empty());  // not searchable

    Press(Qt::Key_Return);
    // A null name matches B3 only: street code 3 is Берег, name NULL, 2 floors, note дерево.
    EXPECT_EQ(RowsText(*form_->SearchListModel()), "Берег|< пусто >|2|дерево");
}

TEST_F(SearchFormTest, CtrlZeroInALookupBoxChoosesTheEmptyEntry) {
    MakeForm("Здания");
    // The first field box, the street combo, holds the focus after showing.
    ASSERT_EQ(QApplication::focusWidget(), Combo(0));
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Combo(0)->lineEdit()->text(), "< пусто >");
    EXPECT_EQ(Combo(0)->ItemIndex(), 0);
    Press(Qt::Key_Return);
    // Choosing the empty entry matches only B6, whose STREET is NULL. Its NULL note is also shown
    // as the empty text.
    EXPECT_EQ(RowsText(*form_->SearchListModel()), "< пусто >|Гараж|1|< пусто >");
    // Ctrl+0 anywhere but in a field box is left to that control.
    ASSERT_EQ(QApplication::focusWidget(), form_->SearchListView());
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Edit(1)->text(), "");
}

// Enter in a field box searches; Enter in the results list locates the selected object. The shown
// rect must equal B1's bounds with mode 1, and B1 becomes the map selection.
TEST_F(SearchFormTest, EnterMovesBetweenFindAndLocateWithTheFocus) {
    MakeForm("Здания");
    Press(Qt::Key_Tab);
    Type("Школа");
    Press(Qt::Key_Return);
    EXPECT_EQ(form_->StatusText(),
              "Найдено объектов: 1");  // the other map's Школа is not looked at
    EXPECT_EQ(QApplication::focusWidget(), form_->SearchListView());
    QCoreApplication::processEvents();  // the posted row selection
    Press(Qt::Key_Return);
    ASSERT_TRUE(session_->LastShownRect().has_value());
    const TavraRect shown = session_->LastShownRect()->Rect;
    const TavraRect b1 = TownBounds("B1");
    EXPECT_EQ(std::tie(shown.X1, shown.Y1, shown.X2, shown.Y2),
              std::tie(b1.X1, b1.Y1, b1.X2, b1.Y2));
    EXPECT_EQ(session_->LastShownRect()->Mode, 1);
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"B1"});

    // Alt+1 jumps to the first field box and Alt+2 to the results list.
    Press(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->FieldBox(0));
    Press(Qt::Key_Tab);
    Edit(1)->clear();
    Type("Почта");
    Press(Qt::Key_Return);
    // Почта is B4, whose street code 5 names Садовая.
    EXPECT_EQ(RowsText(*form_->SearchListModel()), "Садовая|Почта|1|< пусто >");
    Press(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->SearchListView());
}

// Typing "ре" opens the lookup list, and while it is open Esc and Enter act on the list. Typing
// "с" narrows it to Республика. The first Enter only chooses that entry, and the second one
// searches, finding B1.
TEST_F(SearchFormTest, EnterAndEscapeBelongToAnOpenLookupList) {
    MakeForm("Здания");
    Type("ре");
    ASSERT_TRUE(Combo(0)->DroppedDown());
    Press(Qt::Key_Escape);
    EXPECT_TRUE(form_->isVisible()) << "Esc closed the list, not the window";
    Type("с");
    Press(Qt::Key_Return);
    EXPECT_EQ(form_->SearchListModel()->rowCount(), 0) << "Enter chose, it did not search";
    // The chosen entry reaches the line edit only after queued events run.
    QCoreApplication::processEvents();
    EXPECT_EQ(Combo(0)->lineEdit()->text(), "Республика");
    Press(Qt::Key_Return);
    EXPECT_EQ(RowsText(*form_->SearchListModel()), "Республика|Школа|3|кирпич");
}

// Each case first runs a successful Почта search so a refused search can be shown to leave those
// results untouched. A name with no entry is refused, with similar names listed when some exist.
// Matching ignores letter case, since "берег" finds Берег. Typed "< пусто >" acts like choosing
// the empty entry.
TEST_F(SearchFormTest, ALookupTextLeftWithoutAChoiceSearchesTheEntryItNamesOrIsRefused) {
    // Esc closes the list and leaves the typed text in the box with no entry chosen.
    struct Case {
        const char* typed;
        const char* error;  // nullptr: searched
        const char* rows;
    } cases[] = {
        {"проспект", "В справочнике streets поля «Улица» нет значения «проспект»", nullptr},
        {"Садов", "В справочнике streets поля «Улица» нет значения «Садов». Похожие: «Садовая»",
         nullptr},
        {"берег", nullptr, "Берег|< пусто >|2|дерево"},
        {"< пусто >", nullptr, "< пусто >|Гараж|1|< пусто >"},
    };
    for (const Case& c : cases) {
        errors_.clear();
        MakeForm("Здания");
        Press(Qt::Key_Tab);
        Type("Почта");
        Press(Qt::Key_Return);
        const std::string before = RowsText(*form_->SearchListModel());
        ASSERT_EQ(before, "Садовая|Почта|1|< пусто >") << c.typed;
        Press(Qt::Key_1, Qt::AltModifier);
        Edit(1)->clear();
        Type(QString::fromUtf8(c.typed));
        Press(Qt::Key_Escape);
        ASSERT_EQ(Combo(0)->ItemIndex(), -1) << c.typed;
        ASSERT_EQ(Combo(0)->lineEdit()->text().toStdString(), c.typed);
        Press(Qt::Key_Return);
        if (c.error) {
            EXPECT_EQ(errors_, std::vector<QString>{QString::fromUtf8(c.error)}) << c.typed;
            // Nothing was searched: the results and the status are those of the search before.
            EXPECT_EQ(RowsText(*form_->SearchListModel()), before) << c.typed;
            EXPECT_EQ(form_->StatusText(), "Найдено объектов: 1") << c.typed;
        } else {
            EXPECT_TRUE(errors_.empty()) << c.typed;
            EXPECT_EQ(RowsText(*form_->SearchListModel()), c.rows) << c.typed;
        }
        // A fresh form is made on each pass, so the previous one is deleted here.
        delete form_.data();
    }
}

// Esc only hides the window. The same object shown again keeps its field texts, results and
// status, and gives the focus back to the first box.
TEST_F(SearchFormTest, EscapeHidesAndShowingAgainKeepsValuesAndResults) {
    MakeForm("Здания");
    Press(Qt::Key_Tab);
    Type("Больница");
    Press(Qt::Key_Return);
    const std::string rows = RowsText(*form_->SearchListModel());
    ASSERT_EQ(rows, "Новая Речная|Больница|5|< пусто >");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(form_->isVisible());
    ASSERT_FALSE(form_.isNull());
    // The user works in the host's window meanwhile, then runs the template again.
    QWidget hostWindow;
    Show(&hostWindow);
    Show(form_);
    EXPECT_EQ(QApplication::focusWidget(), form_->FieldBox(0));
    EXPECT_EQ(Edit(1)->text(), "Больница");
    EXPECT_EQ(RowsText(*form_->SearchListModel()), rows);
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 1");
}

// Both Ctrl+W and close() must destroy the form, emit Destroying once and store its place. It is
// moved to a negative x to prove negative coordinates survive.
TEST_F(SearchFormTest, ClosingDestroysTheWindowAndStoresItsPlace) {
    for (const bool byKey : {true, false}) {
        MakeForm("Здания");
        form_->move(-40, 12);
        QSignalSpy destroying(form_.data(), &TTemplateSearchForm::Destroying);
        const QRect place = Place();
        ASSERT_LT(place.x(), 0);
        if (byKey)
            Press(Qt::Key_W, Qt::ControlModifier);
        else
            form_->close();
        // A deferred deletion issued on close takes effect only when deferred deletes are flushed,
        // so they are flushed before form_ is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form_.isNull()) << byKey;
        EXPECT_EQ(destroying.count(), 1) << byKey;
        // The place is stored as "left top right bottom", with right being x plus width. The pane
        // percent is stored as well, here its default of 38.
        EXPECT_EQ(StoredSetting("SearchTemplate\\Здания\\FormRect"),
                  std::to_string(place.x()) + " " + std::to_string(place.y()) + " " +
                      std::to_string(place.x() + place.width()) + " " +
                      std::to_string(place.y() + place.height()));
        EXPECT_EQ(StoredSetting("SearchTemplate\\Здания\\FindPanePercent"), "38");
    }
}

// With the project closed when the form dies, no place is written. The project is reopened only to
// read the setting back, which should be empty.
TEST_F(SearchFormTest, NothingIsStoredWhenTheDatabaseIsClosed) {
    MakeForm("Здания");
    session_->CloseProject();
    delete form_.data();
    session_->OpenProject(folder_.Path("town.sqlite"));
    EXPECT_EQ(StoredSetting("SearchTemplate\\Здания\\FormRect"), "");
}

// Stored values are read as left, top, right and bottom. A value that cannot be read keeps the
// fitted default. Reading stops at the first unreadable number: in "100 x 3 4" only the left of
// 100 applies, and the fitted right edge is kept, so the width is right minus 100.
TEST_F(SearchFormTest, TheStoredPlaceIsRestoredAndUnreadableValuesKeepTheDefaults) {
    MakeForm("Здания", false);
    const QRect fitted = Place();
    ASSERT_EQ(fitted.topLeft(), QPoint(335, 179));
    delete form_.data();
    const int right = fitted.x() + fitted.width(), bottom = fitted.y() + fitted.height();
    struct Case {
        const char* rect;
        const char* percent;
        QRect expected;
        int expectedPercent;
    } cases[] = {
        {"-50 -20 380 228", "50", QRect(-50, -20, 430, 248), 50},
        {"garbage", "abc", fitted, 38},
        {"100 x 3 4", "", QRect(100, 179, right - 100, fitted.height()), 38},
        {"10 20 99999999999 400", "12", QRect(10, 20, right - 10, bottom - 20), 12},
    };
    for (const Case& c : cases) {
        StoreSetting("SearchTemplate\\Здания\\FormRect", c.rect);
        StoreSetting("SearchTemplate\\Здания\\FindPanePercent", c.percent);
        // Checked before showing: the offscreen platform nudges windows off its left and top
        // edges on screen.
        MakeForm("Здания", false);
        EXPECT_EQ(Place(), c.expected) << c.rect;
        EXPECT_EQ(form_->FindPane()->Percent(), c.expectedPercent) << c.rect;
        delete form_.data();
    }
}

// Esc and Ctrl+W end a modal run with 1, while close() ends it with kModalCancel. In every case
// the form must be hidden but not freed.
TEST_F(SearchFormTest, AModalRunEndsWithOneOnEscAndCtrlWAndTwoWhenClosed) {
    struct Case {
        const char* name;
        std::function<void(TTemplateSearchForm*)> end;
        int result;
    } cases[] = {
        {"Esc", [](TTemplateSearchForm*) { Press(Qt::Key_Escape); }, 1},
        {"Ctrl+W", [](TTemplateSearchForm*) { Press(Qt::Key_W, Qt::ControlModifier); }, 1},
        {"closed", [](TTemplateSearchForm* f) { f->close(); }, TDllForm::kModalCancel},
    };
    for (const Case& c : cases) {
        MakeForm("Здания", false);
        TTemplateSearchForm* form = form_;
        // This timer fires inside ShowModal's event loop and ends the run once the window is
        // active.
        QTimer::singleShot(0, form, [&c, form] {
            if (QTest::qWaitForWindowActive(form)) c.end(form);
        });
        // A run the case could not end must not hang the tests.
        QTimer::singleShot(5000, form, [form] { form->EndModal(-1); });
        EXPECT_EQ(form->ShowModal(), c.result) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(form_.isNull()) << c.name << ": a modal window is freed by its caller";
        EXPECT_FALSE(form_->isVisible()) << c.name;
        delete form_.data();
    }
}

// A lookup table missing from the database is reported with the template name appended after
// "\n\r". A null application, template or usage list, or a closed project, throws
// EAssertionFailed.
TEST_F(SearchFormTest, SetupErrorsNameTheTemplateAndMissingArgumentsAreProgrammingErrors) {
    TTemplateSearchForm form(nullptr);
    try {
        form.Initialize(App(), &Template("Плохой справочник"), &data_.Usages);
        FAIL() << "no error";
    } catch (const EError& e) {
        EXPECT_STREQ(e.what(), "Не найден справочник: nosuch\n\rШаблон: Плохой справочник");
    }
    const TSearchTemplate& t = Template("Здания");
    EXPECT_THROW(TTemplateSearchForm(nullptr).Initialize(nullptr, &t, &data_.Usages),
                 EAssertionFailed);
    EXPECT_THROW(TTemplateSearchForm(nullptr).Initialize(App(), nullptr, &data_.Usages),
                 EAssertionFailed);
    EXPECT_THROW(TTemplateSearchForm(nullptr).Initialize(App(), &t, nullptr), EAssertionFailed);
    session_->CloseProject();
    EXPECT_THROW(TTemplateSearchForm(nullptr).Initialize(App(), &t, &data_.Usages),
                 EAssertionFailed);
}

// SetOwnerWindow affects only forms constructed while it is set. The owned form gets the owner as
// parent and transient parent yet stays a top-level window. Qt deletes it with owner at scope end.
TEST_F(SearchFormTest, TheOwnerWindowOwnsTheWindowsMadeWhileItIsSet) {
    QWidget owner;
    Show(&owner);
    TDllForm::SetOwnerWindow(&owner);
    auto* owned = new TTemplateSearchForm;
    // The owner is cleared here, so the plain form below has no parent.
    TDllForm::SetOwnerWindow(nullptr);
    EXPECT_EQ(owned->parentWidget(), &owner);
    EXPECT_TRUE(owned->isWindow());
    owned->show();
    ASSERT_NE(owned->windowHandle(), nullptr);
    EXPECT_EQ(owned->windowHandle()->transientParent(), owner.windowHandle());
    TTemplateSearchForm plain;
    EXPECT_EQ(plain.parentWidget(), nullptr);
    // An error shown by a window is owned by that window.
    QWidget* errorOwner = nullptr;
    // This replaces the fixture's collecting hook for the rest of the test. TearDown clears it.
    TDllForm::SetErrorBoxHook([&](QWidget* w, const QString&) { errorOwner = w; });
    owned->ShowError("x");
    EXPECT_EQ(errorOwner, owned);
}

}  // namespace
}  // namespace ts::test
