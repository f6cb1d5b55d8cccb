// The administrator's side from the host's menu: the options macro of the loaded module on the
// demo city, the right it asks for, and what it writes back into the project.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "host/project/demo_project.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/stream.h"
#include "tests/host_gui/host_window_fixture.h"
#include "tests/support/modal_window.h"
#include "tests/support/typing.h"

namespace tavra {
namespace {

using ts::test::AnswerMessageBox;
using ts::test::Type;
using ts::test::WhenModalNamed;
using ts::test::WhenModalWindow;

// The next modal window with this caption.
void WhenModalTitled(const char* title, std::function<void(QWidget*)> step) {
    // The caption is converted once and captured by value, because the predicate runs later, when
    // a modal window appears, long after this function has returned.
    const QString caption = QString::fromUtf8(title);
    WhenModalWindow([caption](QWidget* w) { return w->windowTitle() == caption; },
                    std::move(step), title);
}

// Picks the entry with this text as a user does, with a key on the closed list.
void Choose(QWidget* window, const char* comboName, const char* text) {
    auto* combo = window->findChild<QComboBox*>(comboName);
    ASSERT_NE(combo, nullptr) << comboName;
    const int index = combo->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text << " in " << comboName;
    combo->setFocus();
    // Starting one entry above the wanted one lets a single Down key land on it, so the combo's
    // change comes from a key press, as a user's would, and not from a direct set.
    combo->setCurrentIndex(index - 1);
    QTest::keyClick(combo, Qt::Key_Down);
    // Checks that the key really moved the list to the entry that was found by text.
    ASSERT_EQ(combo->currentIndex(), index);
}

void Retype(QWidget* window, const char* editName, const char* text) {
    auto* edit = window->findChild<QLineEdit*>(editName);
    ASSERT_NE(edit, nullptr) << editName;
    edit->setFocus();
    // Selecting everything first makes the typed text replace what the edit holds instead of being
    // added to it.
    edit->selectAll();
    // Type is given no widget, which is why the edit takes the keyboard focus just before.
    Type(QString::fromUtf8(text));
}

void Tick(QWidget* window, const char* name) {
    auto* box = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(box, nullptr) << name;
    // Taking QAbstractButton lets the same click toggle a check box or pick a radio button.
    QTest::mouseClick(box, Qt::LeftButton);
}

void Press(Qt::Key key, QWidget* to = nullptr) {
    // With no widget given, the key goes where a user's key would: to the focused widget.
    if (!to) to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(to, key);
    // Events are processed so that whatever the key sets off has been handled before the next
    // step.
    QCoreApplication::processEvents();
}

// Searches in a search window for a street picked from its lookup list and a house number.
std::string SearchStreetAndHouse(QWidget* search) {
    // The search window must be active and own the focus before typing, since Type and Press act
    // on whatever has the focus.
    search->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(search));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == search;
    }));
    // The beginning of a street's name; the Return after it takes the street from the lookup list,
    // and Tab moves on to the house field.
    Type(QStringLiteral("проспект Ми"));
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    Type(QStringLiteral("7"));
    Press(Qt::Key_Return);
    // The outcome is the text of the status bar's first label, for example "Найдено объектов: 1".
    return search->findChild<QStatusBar*>()->findChild<QLabel*>()->text().toStdString();
}

// The object name by which WhenModalNamed finds the options dialog.
constexpr char kOptionsForm[] = "TemplateSearchOptionsForm";
// The error the options macro reports when someone other than an administrator opens data kept for
// administrators; the comma belongs to the expected text.
constexpr char kAdminOnlyText[] =
    "Только администратор базы данных, может настроить шаблоны поиска";

class OptionsEndToEndTest : public test::THostWindowTest {
protected:
    void SetUp() override {
        THostWindowTest::SetUp();
        // The template search module is registered before the demo project is written and opened.
        RegisterTemplateSearch();
        path_ = Path("city.tavra");
        WriteDemoProject(path_, 200);
    }

    std::vector<std::uint8_t> StoredBytes() const {
        // Opens the project file on its own, so tests see what was written to disk. The returned
        // stream is dereferenced, so it must exist.
        return *TProjectDatabase::Open(path_)->ReadStream(ts::kSearchDataStreamName);
    }
    std::unique_ptr<ts::TTemplateSearchData> StoredData() const {
        const std::vector<std::uint8_t> bytes = StoredBytes();
        ts::TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Writing leaves the position at the end, so it is put back to 0 before loading.
        stream.SetPosition(0);
        auto data = std::make_unique<ts::TTemplateSearchData>();
        data->LoadFromStream(stream);
        return data;
    }
    void SetAdminOnly(bool adminOnly) {
        ts::TTemplateSearchData data;
        // The stored data is copied whole and only AdminOnly is changed, so templates and usages
        // are saved back as they were.
        data.Assign(*StoredData());
        data.AdminOnly = adminOnly;
        ts::TMemoryStream stream;
        data.SaveToStream(stream);
        TProjectDatabase::Open(path_)->WriteStream(ts::kSearchDataStreamName, stream.Bytes());
    }

    void RunOptions() {
        QAction* action = window_->MacroAction("TemplateSearchOptions");
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Lets queued events run before the test goes on.
        QCoreApplication::processEvents();
    }
    std::string LastError() const {
        // Only the most recent report counts; "" when nothing was reported.
        return session_->ReportedErrors().empty() ? "" : session_->ReportedErrors().back().Text;
    }

    // Static, so the modal handlers' lambdas can call it without capturing this.
    static void Click(QWidget* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::string path_;
};

TEST_F(OptionsEndToEndTest, AdministratorOnlyDataRefusesOtherUsers) {
    Open(path_, "guest");
    RunOptions();
    // The demo data refuses a guest as it is written, so it starts out open to administrators
    // only.
    EXPECT_EQ(LastError(), kAdminOnlyText);
    // A refusal opens no dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(OptionsEndToEndTest, DataOpenToAllLetsAnyUserIn) {
    SetAdminOnly(false);
    Open(path_, "guest");
    bool opened = false;
    // The handler is set up before the macro runs, because the modal dialog blocks the trigger
    // until it is closed.
    WhenModalNamed(kOptionsForm, [&](QWidget* w) {
        opened = true;
        Click(w, "CancelButton");
    });
    RunOptions();
    EXPECT_TRUE(opened);
    EXPECT_EQ(LastError(), "");
}

TEST_F(OptionsEndToEndTest, OkWithoutChangesWritesNothingAndKeepsTheSearchWindows) {
    Open(path_, "admin");
    const std::vector<std::uint8_t> before = StoredBytes();
    // A search window is opened first, so the test can see whether OK closes it; the QPointer
    // becomes null once the widget is deleted.
    window_->MacroAction("TemplateSearch1")->trigger();
    QPointer<QWidget> search;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Поиск")) search = w;
    ASSERT_FALSE(search.isNull());

    WhenModalNamed(kOptionsForm, [](QWidget* w) { Click(w, "OkButton"); });
    RunOptions();
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(search.isNull());
    // OK with nothing changed leaves the stored bytes identical.
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(OptionsEndToEndTest, CancelAfterChangesAsksAndWritesNothing) {
    Open(path_, "admin");
    const std::vector<std::uint8_t> before = StoredBytes();
    std::string asked;
    WhenModalNamed(kOptionsForm, [&](QWidget* w) {
        QTest::mouseClick(w->findChild<QCheckBox*>("AdminModeCheckBox"), Qt::LeftButton);
        // The next message box is answered Yes, and its text and caption are recorded in asked,
        // joined by a slash.
        AnswerMessageBox(QMessageBox::Yes, &asked);
        Click(w, "CancelButton");
    });
    RunOptions();
    EXPECT_EQ(asked,
              "Параметры шаблонов были изменены, изменения будут потеряны.\n\rЗакрыть окно?/"
              "Настройка быстрого поиска");
    EXPECT_EQ(StoredBytes(), before);
}

// Ticking AdminModeCheckBox clears AdminOnly, which starts out set as the guest test shows; OK
// then closes the open search windows and stores the change.
TEST_F(OptionsEndToEndTest, OkAfterAChangeCloseSearchWindowsAndWritesTheProject) {
    Open(path_, "admin");
    window_->MacroAction("TemplateSearch1")->trigger();
    QPointer<QWidget> search;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Поиск")) search = w;
    ASSERT_FALSE(search.isNull());

    WhenModalNamed(kOptionsForm, [](QWidget* w) {
        QTest::mouseClick(w->findChild<QCheckBox*>("AdminModeCheckBox"), Qt::LeftButton);
        Click(w, "OkButton");
    });
    RunOptions();
    EXPECT_EQ(LastError(), "");
    EXPECT_TRUE(search.isNull());
    EXPECT_FALSE(StoredData()->AdminOnly);
}

TEST_F(OptionsEndToEndTest, AnAdministratorCreatesTestsAndPublishesATemplate) {
    Open(path_, "admin");
    std::string tested;
    WhenModalNamed(kOptionsForm, [&](QWidget* options) {
        // A template with a lookup field and a free-text field.
        WhenModalTitled("Добавить шаблон поиска", [](QWidget* editor) {
            Retype(editor, "TemplateNameEdit", "Дома на улице");
            // The backslashes split the menu path into levels and each & marks an accelerator key.
            Retype(editor, "MenuPathEdit", "С&ервис\\&Поиск по шаблону\\Дома на улице");
            Click(editor, "AddButton");
            Retype(editor, "ItemNameEdit", "Улица");
            Tick(editor, "LookupCheck");
            Choose(editor, "LookupTableCombo", "streets");
            Choose(editor, "LookupCodeFieldCombo", "code");
            Choose(editor, "LookupNameFieldCombo", "name");
            Click(editor, "AddButton");
            Retype(editor, "ItemNameEdit", "Дом");
            Click(editor, "OkButton");
        });
        Click(options, "AddTemplateButton");

        // Bound to the buildings' address table; the house at word starts, any letter case.
        options->findChild<QTabWidget*>()->setCurrentIndex(1);
        WhenModalTitled("Добавить использование шаблона", [](QWidget* editor) {
            Choose(editor, "TemplateCombo", "Дома на улице");
            WhenModalTitled("Выберите слой", [](QWidget* chooser) {
                auto* tree = chooser->findChild<QTreeWidget*>("ProjectTree");
                ASSERT_NE(tree, nullptr);
                // The layer is looked up anywhere in the tree and has to be the only match; Return
                // confirms the choice.
                const auto found = tree->findItems(QStringLiteral("Здания"),
                                                   Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1);
                tree->setCurrentItem(found.first());
                Press(Qt::Key_Return, tree);
            });
            Click(editor, "SelectLayerButton");
            EXPECT_EQ(editor->findChild<QLineEdit*>("LayerEdit")->text().toStdString(),
                      "[Город] Здания");
            Choose(editor, "LinkTableCombo", "Адреса зданий");
            Choose(editor, "LinkFieldCombo", "STREET_CODE");
            auto* links = editor->findChild<QTreeWidget*>("LinkList");
            // Down moves to the second link, so the next choices bind "Дом" to HOUSE, as Items(1)
            // shows below.
            Press(Qt::Key_Down, links);
            Choose(editor, "LinkTableCombo", "Адреса зданий");
            Choose(editor, "LinkFieldCombo", "HOUSE");
            // These three ticks are stored as loCaseInsensitive | loPartialValue with pmWordStart.
            Tick(editor, "CaseInsensitiveCheck");
            Tick(editor, "PartialValueCheck");
            Tick(editor, "PartialWordRadio");
            Click(editor, "OkButton");
        });
        Click(options, "AddUsageButton");

        // Tested on the unsaved data.
        options->findChild<QTabWidget*>()->setCurrentIndex(0);
        auto* templates = options->findChild<QTreeWidget*>("TemplateList");
        // The new template is the last in the list; testing it runs a search on the dialog's
        // unsaved data.
        templates->setCurrentItem(templates->topLevelItem(templates->topLevelItemCount() - 1));
        WhenModalTitled("Поиск", [&](QWidget* search) {
            tested = SearchStreetAndHouse(search);
            // Escape closes the search window and returns to the options dialog.
            Press(Qt::Key_Escape);
        });
        Click(options, "TemplateTestButton");
        Click(options, "OkButton");
    });
    RunOptions();
    ASSERT_EQ(LastError(), "");
    EXPECT_EQ(tested, "Найдено объектов: 1");

    // Read back from the file: OK wrote the new template and usage into the project.
    const auto stored = StoredData();
    const ts::TSearchTemplate* added = stored->Templates.FindByName("Дома на улице");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Count(), 2);
    EXPECT_EQ(added->Items(0).LookupTable, "streets");
    // The new usage is the last one added.
    const ts::TTemplateUsage& usage = stored->Usages.Items(stored->Usages.Count() - 1);
    EXPECT_EQ(usage.TemplateName, "Дома на улице");
    EXPECT_EQ(usage.LayerId, "BUILDINGS");
    EXPECT_EQ(usage.Items(1).LinkTable + "." + usage.Items(1).LinkField, "BLD_ADDR.HOUSE");
    EXPECT_EQ(usage.Items(1).Options, ts::loCaseInsensitive | ts::loPartialValue);
    EXPECT_EQ(usage.Items(1).PartialMode, ts::pmWordStart);

    // The host asks for the macros again: the new template has its command and searches.
    QCoreApplication::processEvents();
    // After the events are processed the host's macro list includes the new template's command,
    // with the template's name as its text.
    QAction* macro = window_->MacroAction("TemplateSearch4");
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->text().toStdString(), "Дома на улице");
    macro->trigger();
    QWidget* search = nullptr;
    // The last visible window titled "Поиск" is taken to be the one the macro just opened.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Поиск")) search = w;
    ASSERT_NE(search, nullptr);
    // The published template finds the same single object as the test run did.
    EXPECT_EQ(SearchStreetAndHouse(search), "Найдено объектов: 1");
}

}  // namespace
}  // namespace tavra
