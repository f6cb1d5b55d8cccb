// The template editor on a real demo project: its field list, the field group and its lookup
// lists, moving fields, the icon and hot key, and Save's change test.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "admin/search_template_form.h"
#include "host/project/demo_project.h"
#include "platform/bitmap.h"
#include "tests/host/project_fixture.h"
#include "tests/admin/demo_data_test.h"
#include "tests/support/typing.h"
#include "widgets/x_list_view.h"

namespace ts {
namespace {

// Colour function for MakeBmp24: every pixel gets the same value, so the icon's bytes are fully
// predictable.
std::uint32_t Blue(int, int) { return 0x0000FF; }

class TemplateFormTest : public test::TDemoDataTest {
protected:
    // The source template has three fields: a searchable one with a full lookup, one built from
    // AddItem's defaults and one that is not searchable, as the saved strings below show.
    void SetUp() override {
        TDemoDataTest::SetUp();
        source_.Name = "Адрес";
        source_.MenuPath = "Сервис\\Адрес";
        // SaveReportsOnlyRealChanges expects Save to report no change for this stored hot key when
        // nothing is edited.
        source_.ShortCut = 0x4041;
        source_.AddItem("Улица", true, "streets", "code", "name");
        source_.AddItem("Дом");
        source_.AddItem("Примечание", false);
    }

    // An editor opened on t, shown and active, the field list focused.
    std::unique_ptr<TSearchTemplateForm> Open(const TSearchTemplate& t) {
        auto form = std::make_unique<TSearchTemplateForm>(nullptr);
        // Init fills the field list and the lookup lists from the demo project through the session
        // context.
        form->Init(*context_, t);
        form->show();
        // Key clicks and the list's move actions depend on focus, which only takes hold in an
        // active window; processEvents lets the focus change arrive before the test acts.
        QApplication::setActiveWindow(form.get());
        List(*form)->setFocus();
        QApplication::processEvents();
        return form;
    }

    static TXListView* List(const QWidget& form) { return Find<TXListView>(form, "ItemList"); }
    static std::string Rows(const QWidget& form) { return ListRows(form, "ItemList"); }
    static std::string Shown(const QWidget& form) {
        return Find<QLineEdit>(form, "ItemNameEdit")->text().toStdString();
    }
    // Enabled state of the field, lookup table and lookup field controls, e.g. "1 1 0".
    static std::string Enabled(const QWidget& form) {
        // std::to_string of a bool gives 0 or 1.
        return std::to_string(Find<QLineEdit>(form, "ItemNameEdit")->isEnabled()) + " " +
               std::to_string(Find<QComboBox>(form, "LookupTableCombo")->isEnabled()) + " " +
               std::to_string(Find<QComboBox>(form, "LookupCodeFieldCombo")->isEnabled());
    }
    // Saved fields as text, e.g. "Улица[streets.code.name]|Дом|Примечание(-)". Here (-) marks a
    // field that is not searchable. Brackets also appear when only the code field is set, so a
    // half-cleared lookup shows up.
    static std::string Items(const TSearchTemplate& t) {
        std::string s;
        for (int i = 0; i < t.Count(); ++i) {
            const TTemplateItem& item = t.Items(i);
            s += (i ? "|" : "") + item.Name + (item.Searchable ? "" : "(-)");
            if (item.HasLookup() || !item.LookupCodeField.empty())
                s += "[" + item.LookupTable + "." + item.LookupCodeField + "." +
                     item.LookupNameField + "]";
        }
        return s;
    }

    TSearchTemplate source_;
};

TEST_F(TemplateFormTest, OpensOnTheFirstFieldWithItsLookupListsFilled) {
    auto form = Open(source_);
    // Rows carry their one-based number before the name.
    EXPECT_EQ(Rows(*form), "1: Улица|2: Дом|3: Примечание");
    EXPECT_EQ(Shown(*form), "Улица");
    EXPECT_EQ(Enabled(*form), "1 1 1");
    auto* table = Find<QComboBox>(*form, "LookupTableCombo");
    auto* code = Find<QComboBox>(*form, "LookupCodeFieldCombo");
    EXPECT_EQ(table->currentText().toStdString(), "streets");
    EXPECT_EQ(code->currentText().toStdString(), "code");
    EXPECT_EQ(Find<QComboBox>(*form, "LookupNameFieldCombo")->currentText().toStdString(), "name");
    EXPECT_EQ(code->toolTip().toStdString(), "Всего: 3 из 3");
    // The host's own tables are no lookup candidates.
    EXPECT_EQ(table->findText("tavra_streams"), -1);

    // A field without a lookup table: the box is unticked and the lookup lists are disabled.
    QTest::keyClick(List(*form), Qt::Key_Down);
    // Moving the list focus switches the editor to that field.
    EXPECT_EQ(Shown(*form), "Дом");
    EXPECT_FALSE(Find<QCheckBox>(*form, "LookupCheck")->isChecked());
    EXPECT_EQ(Enabled(*form), "1 0 0");
}

TEST_F(TemplateFormTest, AnEmptyTemplateGetsNumberedNewFields) {
    TSearchTemplate empty;
    auto form = Open(empty);
    EXPECT_EQ(Rows(*form), "");
    EXPECT_EQ(Enabled(*form), "0 0 0");
    EXPECT_FALSE(Find<QPushButton>(*form, "DeleteButton")->isEnabled());
    // Each added field gets the next number in its default name and is searchable.
    QTest::mouseClick(Find<QPushButton>(*form, "AddButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), "1: Поле1");
    EXPECT_EQ(Enabled(*form), "1 0 0");
    EXPECT_TRUE(Find<QCheckBox>(*form, "SearchableCheck")->isChecked());
    QTest::mouseClick(Find<QPushButton>(*form, "AddButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(*form, "AddButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), "1: Поле1|2: Поле2|3: Поле3");
    EXPECT_EQ(Shown(*form), "Поле3");
    TSearchTemplate saved;
    // Save returns true here because three fields were added to an empty template.
    EXPECT_TRUE(form->Save(saved));
    EXPECT_EQ(Items(saved), "Поле1|Поле2|Поле3");
}

TEST_F(TemplateFormTest, EditingAFieldFollowsIntoTheCaptionAndIsStored) {
    auto form = Open(source_);
    QTest::keyClick(List(*form), Qt::Key_Down);
    auto* name = Find<QLineEdit>(*form, "ItemNameEdit");
    name->setFocus();
    // selectAll makes the typed text replace the old name.
    name->selectAll();
    test::Type(QString::fromUtf8("Номер дома"));
    // The caption follows while typing.
    EXPECT_EQ(Rows(*form), "1: Улица|2: Номер дома|3: Примечание");

    // Ticking the lookup box without choosing a table stores no lookup at all.
    QTest::mouseClick(Find<QCheckBox>(*form, "LookupCheck"), Qt::LeftButton);
    // The table list opens, but the code field list stays disabled until a table is chosen; with
    // none chosen, Дом is saved without brackets.
    EXPECT_EQ(Enabled(*form), "1 1 0");
    // Unticking the first field's lookup box stores its lookup as empty.
    List(*form)->setFocus();
    QTest::keyClick(List(*form), Qt::Key_Up);
    // Unticking clears the whole lookup, code field included, which the bracket rule in Items
    // would otherwise reveal.
    QTest::mouseClick(Find<QCheckBox>(*form, "LookupCheck"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(*form, "SearchableCheck"), Qt::LeftButton);
    TSearchTemplate saved;
    EXPECT_TRUE(form->Save(saved));
    EXPECT_EQ(Items(saved), "Улица(-)|Номер дома|Примечание(-)");
}

TEST_F(TemplateFormTest, ChoosingALookupTableOffersItsColumns) {
    auto form = Open(source_);
    QTest::keyClick(List(*form), Qt::Key_Down);
    QTest::mouseClick(Find<QCheckBox>(*form, "LookupCheck"), Qt::LeftButton);
    auto* table = Find<QComboBox>(*form, "LookupTableCombo");
    table->setFocus();
    // Keys move through a closed list as a user's choice.
    const int target = table->findText("building_types");
    ASSERT_GE(target, 0);
    // setCurrentIndex alone emits no activated signal, so the test stops one row short and makes
    // the last step a key press, as a user would.
    table->setCurrentIndex(target - 1);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentText().toStdString(), "building_types");
    auto* code = Find<QComboBox>(*form, "LookupCodeFieldCombo");
    // The chosen table offers its two columns, which fill the code field list.
    EXPECT_EQ(code->count(), 2);
    EXPECT_EQ(code->itemText(0).toStdString(), "type_code");
    EXPECT_EQ(Enabled(*form), "1 1 1");
    code->setCurrentIndex(0);
    // Index 1 of the name list is type_name, as the saved string shows.
    Find<QComboBox>(*form, "LookupNameFieldCombo")->setCurrentIndex(1);
    TSearchTemplate saved;
    form->Save(saved);
    EXPECT_EQ(Items(saved),
              "Улица[streets.code.name]|Дом[building_types.type_code.type_name]|Примечание(-)");
}

TEST_F(TemplateFormTest, MovingAFieldKeepsItFocusedAndRenumbers) {
    auto form = Open(source_);
    QAction* up = nullptr;
    QAction* down = nullptr;
    // The move actions are found by their menu texts: Поднять for up, Опустить for down.
    for (QAction* a : List(*form)->actions()) {
        if (a->text() == QString::fromUtf8("Поднять")) up = a;
        if (a->text() == QString::fromUtf8("Опустить")) down = a;
    }
    ASSERT_TRUE(up && down);
    // First row: up is disabled, down is not.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    // Ctrl+Down moves the focused field; the number prefixes are rebuilt and the focus moves with
    // the field to row 2.
    QTest::keyClick(List(*form), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Rows(*form), "1: Дом|2: Улица|3: Примечание");
    EXPECT_EQ(Shown(*form), "Улица");
    EXPECT_EQ(List(*form)->FocusedRow()->text(0).toStdString(), "2: Улица");
    QTest::keyClick(List(*form), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Rows(*form), "1: Дом|2: Примечание|3: Улица");
    // On the last row, down is disabled.
    EXPECT_FALSE(down->isEnabled());
    // Without the keyboard focus in the list, neither moves.
    Find<QLineEdit>(*form, "TemplateNameEdit")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    TSearchTemplate saved;
    form->Save(saved);
    // The lookup travels with Улица to its new place.
    EXPECT_EQ(Items(saved), "Дом|Примечание(-)|Улица[streets.code.name]");
}

TEST_F(TemplateFormTest, DeletingShowsTheFirstField) {
    auto form = Open(source_);
    QTest::keyClick(List(*form), Qt::Key_Down);
    // Deleting the second field leaves the focus on the first.
    QTest::mouseClick(Find<QPushButton>(*form, "DeleteButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), "1: Улица|2: Примечание");
    EXPECT_EQ(Shown(*form), "Улица");
    QTest::mouseClick(Find<QPushButton>(*form, "DeleteButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(*form, "DeleteButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), "");
    // With no fields left, every field control is disabled and Save stores an empty template.
    EXPECT_EQ(Enabled(*form), "0 0 0");
    TSearchTemplate saved;
    form->Save(saved);
    EXPECT_EQ(saved.Count(), 0);
}

TEST_F(TemplateFormTest, SaveReportsOnlyRealChanges) {
    {
        auto form = Open(source_);
        // Save's result tells whether the source was changed; here it was not.
        EXPECT_FALSE(form->Save(source_));
    }
    {
        // A stored hot key with bits the box cannot show stays as it was.
        source_.ShortCut = 0x5041;
        auto form = Open(source_);
        EXPECT_FALSE(form->Save(source_));
        EXPECT_EQ(source_.ShortCut, 0x5041);
    }
    {
        auto form = Open(source_);
        auto* keys = Find<QKeySequenceEdit>(*form, "HotKeyEdit");
        keys->setFocus();
        // Shift+F5 replaces the hot key, so Save reports a change and stores the new value.
        QTest::keyClick(keys, Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_TRUE(form->Save(source_));
        EXPECT_EQ(source_.ShortCut, 0x2074);
    }
}

TEST_F(TemplateFormTest, IconsAreReadThroughTheBitmapAndOnlySavedOnRequest) {
    const QString good = QString::fromStdString(folder_.Path("icon.bmp"));
    const QString bad = QString::fromStdString(folder_.Path("bad.bmp"));
    // A 16 by 16 bitmap from MakeBmp24, and a file that starts with the BM signature but is far
    // too short to be one.
    const std::vector<std::uint8_t> bmp = MakeBmp24(16, 16, Blue);
    tavra::test::WriteBytes(good.toStdString(), bmp);
    tavra::test::WriteBytes(bad.toStdString(), {'B', 'M', 1, 2, 3});

    auto form = Open(source_);
    QString picked = bad;
    // Replaces the file dialog; it reads picked by reference at each call, so reassigning picked
    // changes the next choice.
    form->IconFileChooser = [&](QWidget*) { return picked; };
    auto* button = Find<QWidget>(*form, "ToolbarIconButton");
    // The icon menu opens at the pointer; pick its first entry from the keyboard.
    const auto choose = [&] {
        // Queued before the click so that it runs after the popup has opened and can send it keys.
        QTimer::singleShot(0, [] {
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
    };
    choose();
    // The short file is refused with one captured error box and no icon.
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(form->WorkingTemplate().Icon, nullptr);

    picked = good;
    choose();
    ASSERT_NE(form->WorkingTemplate().Icon, nullptr);
    // The icon keeps the file's exact bytes.
    EXPECT_EQ(form->WorkingTemplate().Icon->Bytes(), bmp);
    // Not saved: the source keeps no icon.
    EXPECT_EQ(source_.Icon, nullptr);
    // Only Save copies the working icon into the source, and it counts as a change.
    EXPECT_TRUE(form->Save(source_));
    ASSERT_NE(source_.Icon, nullptr);
    EXPECT_EQ(source_.Icon->Bytes(), bmp);
}

}  // namespace
}  // namespace ts
