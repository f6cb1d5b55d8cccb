// Finding and what the user does with the results: the list's states and status texts,
// sorting, locating, selecting all, copying and objects deleted by the host.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <clocale>
#include <cstring>

#include "search/window/search_list_view.h"
#include "search/window/template_search_form.h"
#include "tests/search_window/town_fixture.h"

namespace ts::test {
namespace {

using TAction = TTemplateSearchForm::TAction;

// Counts the session's selection notifications, so a test can tell one batch from many.
class SelectionRecorder final : public tavra::TSessionListener {
public:
    int changes = 0;
    void SelectionChanged(const std::vector<std::string>&) override { ++changes; }
};

class SearchResultsTest : public TownTest {
protected:
    // Each call makes a new form and gives it a new model tester. Reassigning tester_ drops the
    // tester of the previous form.
    TTemplateSearchForm* MakeCheckedForm(const std::string& name) {
        MakeForm(name, false);
        // Tall enough for every row of the town to be in sight.
        form_->resize(640, 560);
        Show(form_);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            form_->SearchListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return form_;
    }
    void TearDown() override {
        tester_.reset();
        TownTest::TearDown();
    }
    TSearchListView* List() const { return form_->SearchListView(); }
    const QAbstractItemModel& Model() const { return *form_->SearchListModel(); }
    // The second field's edit box. qobject_cast gives null if that field is not a plain edit box.
    QLineEdit* NameBox() const { return qobject_cast<QLineEdit*>(form_->FieldBox(1)); }
    void Click(TAction action) {
        // The click goes to the toolbar button, so the action fires as it does for a user.
        QTest::mouseClick(form_->ToolBar()->widgetForAction(form_->Action(action)), Qt::LeftButton);
    }
    void ClickRow(int row) {
        // Clicks the centre of the row's first cell, in viewport coordinates.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualRect(Model().index(row, 0)).center());
    }
    void ClickColumn(int column) {
        QHeaderView* header = List()->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    std::string Selected() const {
        std::string id;
        // "(none)" stands for no selected row, and can never be mistaken for a real ID.
        return form_->GetSelectedObject(id) ? id : "(none)";
    }
    // The found objects' IDs in list order, joined by blanks.
    std::string Ids() {
        std::string ids;
        for (int i = 0; i < form_->FoundObjects().Count(); ++i)
            (ids += i ? " " : "") += form_->FoundObjects().ObjectId(i);
        return ids;
    }
    // Finds with what the boxes hold, from the toolbar, and lets the posted selection happen.
    void Find() {
        Click(TAction::Find);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// The captions line that starts every copy, ending in CR LF. A copy with no rows holds only this
// line.
const char kHeader[] = "ID\tУлица\tНазвание\tЭтажей\tПримечание\r\n";

TEST_F(SearchResultsTest, ANewWindowAndASearchThatFindsNothing) {
    MakeCheckedForm("Здания");
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(form_->StatusText(), "");
    // Copying from an empty, new list gives only the captions.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kHeader);

    // Tab moves the focus from the first field to the name box.
    Press(Qt::Key_Tab);
    Type("Нет такого");
    Press(Qt::Key_Return);
    // An empty result shows one placeholder row. The list is disabled and its header cannot be
    // clicked for sorting.
    EXPECT_EQ(RowsText(Model()), "Не найдено ни одного объекта|||");
    EXPECT_FALSE(List()->isEnabled());
    EXPECT_FALSE(List()->header()->sectionsClickable());
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 0");
    EXPECT_FALSE(form_->Action(TAction::SelectAll)->isEnabled());
    EXPECT_EQ(Selected(), "(none)");
    // Ctrl+C in an edit box copies the list, not the box's text.
    NameBox()->selectAll();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kHeader);
    // Alt+2 does not focus a disabled list.
    Press(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), NameBox());
}

// The C library's number locale is the user's in a window host (Qt sets it from the
// environment); lookup codes that are decimals must still find their objects and show names.
TEST_F(SearchResultsTest, DecimalLookupCodesFindTheirObjectsUnderARussianNumberLocale) {
    // The grades codes are REAL. B2 gets 1.5, which grades holds. B3 gets 9.75, which grades
    // lacks.
    session_->Project().Connection().Exec(R"sql(
CREATE TABLE grades (code REAL, name TEXT);
INSERT INTO grades VALUES (1.5, 'Полуторный'), (7.25, 'Седьмой');
ALTER TABLE buildings ADD COLUMN GRADE REAL;
UPDATE buildings SET GRADE = 1.5 WHERE ID = 'B2';
UPDATE buildings SET GRADE = 9.75 WHERE ID = 'B3';
)sql");
    // The template is built in code. "Класс" looks its codes up in grades.code and shows
    // grades.name, and "Название" is a plain field. The usage binds both to BLD_MAIN columns of
    // the layer BLD.
    auto t = std::make_unique<TSearchTemplate>();
    t->Name = "Классы";
    t->AddItem("Класс", true, "grades", "code", "name");
    t->AddItem("Название");
    TSearchTemplate& grades = *data_.Templates.Add(std::move(t));
    auto usage = std::make_unique<TTemplateUsage>();
    usage->LayerId = "BLD";
    usage->InitFromTemplate(grades);
    usage->FindLinkByName("Класс")->LinkTable = "BLD_MAIN";
    usage->FindLinkByName("Класс")->LinkField = "GRADE";
    usage->FindLinkByName("Название")->LinkTable = "BLD_MAIN";
    usage->FindLinkByName("Название")->LinkField = "NAME";
    data_.Usages.Add(std::move(usage));

    // The current number locale is saved so it can be put back. ru_RU writes decimals with a
    // comma.
    const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr) << "ru_RU.UTF-8 is not installed";
    MakeCheckedForm("Классы");
    // Return takes "Полуторный" from the lookup list, so the search runs with its code 1.5.
    Type("Полу");
    Press(Qt::Key_Return);
    Find();
    EXPECT_EQ(Ids(), "B2");
    EXPECT_EQ(RowsText(Model()), "Полуторный|Больница");
    // Without a value every building is found; a code the lookup table lacks shows as itself,
    // written with a point.
    form_->FieldBox(0)->setFocus();
    // Ctrl+A and Delete empty the first box, so the search has no condition.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    Find();
    std::setlocale(LC_NUMERIC, numbers.c_str());
    EXPECT_NE(RowsText(Model()).find("[ 9.75 ]|"), std::string::npos) << RowsText(Model());
}

// A picture of the form, taken from inside the first statement that reads the buildings table.
struct TTraceState {
    TTemplateSearchForm* form = nullptr;
    int paints = 0;
    // Stays -1 until that statement runs, so only the first such statement is recorded.
    int paintsAtQuery = -1;
    std::string status;
    std::string row0;
    bool searching = false;
};

// sqlite's trace callback. For SQLITE_TRACE_STMT its last argument is the statement's SQL text. It
// runs while the search is under way, so what it reads is the form's state mid-search.
int TraceStatement(unsigned, void* context, void*, void* sql) {
    auto* state = static_cast<TTraceState*>(context);
    if (state->paintsAtQuery < 0 && std::strstr(static_cast<const char*>(sql), "\"buildings\"")) {
        state->paintsAtQuery = state->paints;
        state->status = state->form->StatusText().toStdString();
        state->row0 = state->form->SearchListModel()->index(0, 0).data().toString().toStdString();
        state->searching = state->form->Searching();
    }
    return 0;
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_;
        // Returning false lets every event, paints included, go on as usual.
        return false;
    }

private:
    int& paints_;
};

TEST_F(SearchResultsTest, SearchingIsPaintedBeforeTheQueriesRun) {
    MakeCheckedForm("Здания");
    TTraceState state;
    state.form = form_;
    PaintCounter counter(state.paints);
    List()->viewport()->installEventFilter(&counter);
    // The trace is set on the host's own connection, the one the search uses.
    sqlite3* db = session_->Project().Sqlite()->Handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, &state);
    // Pending paints are handled first, so the baseline holds only paints from before the search.
    QCoreApplication::processEvents();
    const int paintsBefore = state.paints;
    Press(Qt::Key_Return);
    // Return ran the whole search before this line, so the trace and filter can be removed at
    // once.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    List()->viewport()->removeEventFilter(&counter);

    EXPECT_EQ(state.status, "Поиск ...");
    EXPECT_EQ(state.row0, "Поиск ...");
    EXPECT_TRUE(state.searching);
    // A paint counted after Return but before the first buildings query means the placeholder
    // reached the screen before any query ran.
    EXPECT_GT(state.paintsAtQuery, paintsBefore) << "the placeholder was not painted first";
    EXPECT_FALSE(form_->Searching());
    // The wait cursor is gone once the search ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 6");
}

TEST_F(SearchResultsTest, WithNoValuesEveryObjectOfTheCurrentMapIsFoundAndSorted) {
    MakeCheckedForm("Здания");
    Press(Qt::Key_Return);
    QCoreApplication::processEvents();
    // Sorted by the first searchable column; the other map's F1 is not searched.
    EXPECT_EQ(ColumnText(Model()), "< пусто >|Берег|Новая Речная|Республика|Садовая|Садовая");
    // B6 has no street and sorts first. The two "Садовая" rows follow B1, in an order not checked
    // here.
    EXPECT_EQ(Ids().substr(0, 12), "B6 B3 B2 B1 ");
    EXPECT_TRUE(List()->isEnabled());
    EXPECT_TRUE(List()->header()->sectionsClickable());
    // The focus moves to the list, and its first row, B6, is selected.
    EXPECT_EQ(QApplication::focusWidget(), List());
    EXPECT_EQ(Selected(), "B6");
    EXPECT_TRUE(form_->Action(TAction::SelectAll)->isEnabled());
    // The columns were fitted to the rows in sight, not only to their captions.
    const QFontMetrics metrics(List()->font());
    // Column 0 is as wide as its widest cell, "Новая Речная". Column 2 is as wide as its caption,
    // which is wider than its numbers.
    EXPECT_EQ(List()->columnWidth(0), metrics.horizontalAdvance("Новая Речная") + 28);
    EXPECT_EQ(List()->columnWidth(2), metrics.horizontalAdvance("Этажей") + 28);
}

TEST_F(SearchResultsTest, AColumnClickSortsAndKeepsTheSelectedObject) {
    // "Показ" lists the rows by name: B3 B5 B2 B6 B4 B1.
    MakeCheckedForm("Показ");
    Find();
    ClickRow(3);
    ASSERT_EQ(Selected(), "B6");
    ClickColumn(0);  // the sort column already: nothing moves
    EXPECT_EQ(Ids(), "B3 B5 B2 B6 B4 B1");
    EXPECT_EQ(Selected(), "B6");

    MakeCheckedForm("Здания");
    Find();
    ClickRow(2);
    ASSERT_EQ(Selected(), "B2");
    ClickColumn(2);  // Этажей
    // A click on "Этажей" sorts the floors ascending, and B2 stays selected as it moves to row 5.
    EXPECT_EQ(ColumnText(Model(), 2).substr(0, 4), "1|1|");
    EXPECT_EQ(Selected(), "B2");
    EXPECT_EQ(List()->currentIndex().row(), 5);
    ClickColumn(1);  // Название
    EXPECT_EQ(Ids(), "B3 B5 B2 B6 B4 B1");
    EXPECT_EQ(Selected(), "B2");
    // With nothing selected, sorting puts the current row at 0 and selects the first row.
    List()->selectionModel()->clearSelection();
    ClickColumn(3);
    EXPECT_EQ(List()->currentIndex().row(), 0);
    EXPECT_EQ(Selected(), Ids().substr(0, 2));
}

TEST_F(SearchResultsTest, CopyPutsTheListOnTheClipboardAsTabSeparatedLines) {
    MakeCheckedForm("Здания");
    Press(Qt::Key_Tab);
    Type("Аптека");
    Press(Qt::Key_Return);
    // Only B5 matches "Аптека", so the copy is the captions line plus one row.
    Press(Qt::Key_C, Qt::ControlModifier);
    // The TAB inside B5's note would split the row: it is copied as a blank.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              std::string(kHeader) + "B5\tСадовая\tАптека\t2\tугол двор\r\n");
}

TEST_F(SearchResultsTest, LocateShowsTheSelectedObjectAndSelectAllSelectsTheList) {
    MakeCheckedForm("Показ");
    Find();
    // After Find the first row, B3, is selected. Locating it shows its bounds and makes it the
    // map's only selection.
    Click(TAction::LocateOnMap);
    const TavraRect b3 = TownBounds("B3");
    ASSERT_TRUE(session_->LastShownRect().has_value());
    EXPECT_EQ(session_->LastShownRect()->Rect.X2, b3.X2);
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"B3"});

    // A double click is a click followed by the second press.
    const QPoint row4 = List()->visualRect(Model().index(4, 0)).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row4);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row4);
    // A double click on row 4 locates B4, so its whole rectangle is compared.
    const TavraRect shown = session_->LastShownRect()->Rect;
    const TavraRect b4 = TownBounds("B4");
    EXPECT_EQ(std::tie(shown.X1, shown.Y1, shown.X2, shown.Y2),
              std::tie(b4.X1, b4.Y1, b4.X2, b4.Y2));
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"B4"});

    SelectionRecorder recorder;
    session_->AddListener(&recorder);
    // Select All puts every found ID on the map, in list order, in a single notification.
    Click(TAction::SelectAll);
    session_->RemoveListener(&recorder);
    EXPECT_EQ(session_->MapSelection().Ids(),
              (std::vector<std::string>{"B3", "B5", "B2", "B6", "B4", "B1"}));
    EXPECT_EQ(recorder.changes, 1) << "one batch";
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SearchResultsTest, LocatingAnObjectDeletedSinceTheSearchIsAnError) {
    MakeCheckedForm("Показ");
    Find();
    ClickRow(2);
    ASSERT_EQ(Selected(), "B2");
    // The object leaves the map after the search, but the list still holds it.
    ASSERT_TRUE(session_->DeleteMapObject("B2"));
    session_->MapSelection().Select("B1");
    Click(TAction::LocateOnMap);
    // The error is shown, the map is not moved, and the map selection stays on B1.
    EXPECT_EQ(errors_, std::vector<QString>{"Ошибка позиционирования объекта: объект удален."});
    EXPECT_FALSE(session_->LastShownRect().has_value());
    EXPECT_EQ(session_->MapSelection().Ids(), std::vector<std::string>{"B1"});

    List()->selectionModel()->clearSelection();
    Click(TAction::LocateOnMap);
    EXPECT_EQ(errors_.size(), 1u) << "without a selected row nothing happens";
}

TEST_F(SearchResultsTest, RemovingAnObjectMovesTheSelectionToTheRowInItsPlace) {
    // Rows of "Показ" by name: B3 B5 B2 B6 B4 B1.
    struct Case {
        const char* name;
        int selectedRow;  // -1: none
        const char* removed;
        const char* ids;
        const char* selected;
    } cases[] = {
        {"selected, in the middle", 2, "B2", "B3 B5 B6 B4 B1", "B6"},
        {"selected, the last row", 5, "B1", "B3 B5 B2 B6 B4", "B4"},
        {"another row after it", 1, "B4", "B3 B5 B2 B6 B1", "B5"},
        {"another row before it", 3, "B3", "B5 B2 B6 B4 B1", "B6"},
        {"not in the list", 1, "Z9", "B3 B5 B2 B6 B4 B1", "B5"},
        {"nothing selected", -1, "B2", "B3 B5 B6 B4 B1", "(none)"},
    };
    for (const Case& c : cases) {
        MakeCheckedForm("Показ");
        Find();
        if (c.selectedRow >= 0)
            ClickRow(c.selectedRow);
        else
            List()->selectionModel()->clearSelection();
        form_->RemoveObject(c.removed);
        // The new selection is posted, so events run before it is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(Ids(), c.ids) << c.name;
        EXPECT_EQ(Model().rowCount(), form_->FoundObjects().Count()) << c.name;
        EXPECT_EQ(Selected(), c.selected) << c.name;
        EXPECT_EQ(form_->StatusText().toStdString(),
                  "Найдено объектов: " + std::to_string(form_->FoundObjects().Count()))
            << c.name;
        // Each round deletes its form, so the next starts from a new window.
        delete form_.data();
    }
    MakeCheckedForm("Здания");
    Press(Qt::Key_Tab);
    Type("Школа");
    Press(Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(Selected(), "B1");
    form_->RemoveObject("B1");
    QCoreApplication::processEvents();
    // Removing the single found object leaves no rows and no placeholder.
    EXPECT_EQ(Model().rowCount(), 0) << "the only row leaves an empty list";
    EXPECT_EQ(Selected(), "(none)");
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 0");
}

TEST_F(SearchResultsTest, AFailingUsageShowsWhatWasFoundBeforeItInIdOrder) {
    // "Места" searches several layers, and 8 objects are found while all its tables exist.
    MakeCheckedForm("Места");
    Press(Qt::Key_Return);
    ASSERT_EQ(form_->StatusText(), "Найдено объектов: 8");
    ASSERT_TRUE(form_->Action(TAction::SelectAll)->isEnabled());
    // Dropping the parks table makes the parks layer's part of the search fail.
    session_->Project().Connection().Exec("DROP TABLE parks");

    // Alt+1 moves the focus to the first field box.
    Press(Qt::Key_1, Qt::AltModifier);
    Type("Парк Победы");
    Press(Qt::Key_Return);
    ASSERT_EQ(errors_.size(), 1u);
    // The error ends with the template's name and the failing layer, on separate lines.
    EXPECT_TRUE(errors_[0].endsWith("Шаблон: Места\r\nДля слоя: [Город] Парки"))
        << errors_[0].toStdString();
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 0");
    // The failed search leaves Select All as it was.
    EXPECT_TRUE(form_->Action(TAction::SelectAll)->isEnabled()) << "keeps its previous state";
    EXPECT_FALSE(form_->Searching());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    errors_.clear();
    form_->FieldBox(0)->setFocus();
    qobject_cast<QLineEdit*>(form_->FieldBox(0))->clear();
    // With the box empty, every layer is searched again. The layers before parks still give their
    // objects, and one error is shown.
    Press(Qt::Key_Return);
    ASSERT_EQ(errors_.size(), 1u);
    // The buildings found before the failing layer, in ID order rather than by name.
    EXPECT_EQ(Ids(), "B1 B2 B3 B4 B5 B6");
    EXPECT_EQ(form_->StatusText(), "Найдено объектов: 6");
}

}  // namespace
}  // namespace ts::test
