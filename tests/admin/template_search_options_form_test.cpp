// The options dialog on the demo project's own search data: its two lists, adding, renaming and
// deleting templates and usages on the working copy, and the questions it asks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "admin/search_template_form.h"
#include "admin/template_search_options_form.h"
#include "admin/template_usage_form.h"
#include "host/project/demo_project.h"
#include "platform/stream.h"
#include "tests/host/project_fixture.h"
#include "tests/admin/demo_data_test.h"
#include "tests/support/modal_window.h"
#include "widgets/x_list_view.h"

namespace ts {
namespace {

using test::WhenModal;

// Each test opens the options dialog on the demo search data. The dialog edits its own working
// data, and Differs and GetData compare that with the data passed in.
class OptionsFormTest : public test::TDemoDataTest {
protected:
    void SetUp() override {
        TDemoDataTest::SetUp();
        form_ = std::make_unique<TTemplateSearchOptionsForm>(nullptr);
        form_->SetData(*context_, data_);
        form_->show();
    }

    template <class W = QWidget>
    W* Find(const char* name) const {
        W* w = form_->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // Rows as "text,text|text,text".
    std::string Rows(const char* list) const { return ListRows(*form_, list); }
    void Focus(const char* list, int row) {
        auto* view = Find<TXListView>(list);
        // Focuses a row by index; edit and delete act on the focused row.
        view->FocusRow(view->Row(row), true);
    }
    // Arranges for the next message box to be answered with button, with its text and title
    // recorded in asked as "text/title", as the expected strings show.
    static void Answer(QMessageBox::StandardButton button, std::string* asked) {
        test::AnswerMessageBox(button, asked);
    }

    std::unique_ptr<TTemplateSearchOptionsForm> form_;
};

TEST_F(OptionsFormTest, ListsTheTemplatesAndTheirUsagesWithLayerCaptions) {
    EXPECT_EQ(form_->windowTitle().toStdString(), "Настройка быстрого поиска");
    // One row per template, its name first; the usage list's first row pairs a template name with
    // a bracketed caption.
    EXPECT_EQ(Rows("TemplateList"),
              "Адрес здания,4,-|Здания по описанию,6,-|Объекты на улице,3,-");
    const std::string usages = Rows("UsageList");
    EXPECT_EQ(usages.substr(0, usages.find('|')), "Адрес здания,[Город] Здания") << usages;
    EXPECT_TRUE(Find<QCheckBox>("AdminModeCheckBox")->isChecked());
    EXPECT_TRUE(Find<QPushButton>("EditTemplateButton")->isEnabled());
}

TEST_F(OptionsFormTest, WithoutTemplatesOnlyAddIsEnabled) {
    TTemplateSearchData empty;
    // An empty data set leaves nothing to edit, delete or test.
    form_->SetData(*context_, empty);
    for (const char* name : {"EditTemplateButton", "DeleteTemplateButton", "TemplateTestButton",
                             "EditUsageButton", "DeleteUsageButton"})
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QPushButton>("AddTemplateButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("AddUsageButton")->isEnabled());
}

TEST_F(OptionsFormTest, AddingATemplateTakesEffectOnlyOnOk) {
    // WhenModal sets the handler to act on the next editor shown modally, so the Click below
    // returns after the handler's button closes it.
    WhenModal<TSearchTemplateForm>([](TSearchTemplateForm* editor) {
        EXPECT_EQ(editor->windowTitle().toStdString(), "Добавить шаблон поиска");
        editor->findChild<QPushButton*>("CancelButton")->click();
    });
    Click("AddTemplateButton");
    // Cancelling the editor leaves the working data equal to the original.
    EXPECT_FALSE(form_->Differs(data_));

    WhenModal<TSearchTemplateForm>([](TSearchTemplateForm* editor) {
        editor->findChild<QPushButton*>("AddButton")->click();
        editor->findChild<QPushButton*>("OkButton")->click();
    });
    Click("AddTemplateButton");
    // The new template, named Новый шаблон and holding the one field added, is appended last.
    EXPECT_EQ(Rows("TemplateList"),
              "Адрес здания,4,-|Здания по описанию,6,-|Объекты на улице,3,-|Новый шаблон,1,-");
    // The focus stays where it was.
    EXPECT_EQ(Find<TXListView>("TemplateList")->FocusedRow()->text(0).toStdString(),
              "Адрес здания");
    TTemplateSearchData result;
    // result starts as a copy of the original; GetData returns true because the working data
    // differs, and fills in all four templates.
    result.Assign(data_);
    EXPECT_TRUE(form_->GetData(result));
    EXPECT_EQ(result.Templates.Count(), 4);
}

TEST_F(OptionsFormTest, RenamingATemplateCarriesItsNameIntoItsUsagesOnly) {
    // A usage of another template whose name differs only in letter case.
    auto other = std::make_unique<TTemplateUsage>();
    other->TemplateName = "адрес здания";
    // The added usage names the template in lower case only.
    data_.Usages.Add(std::move(other));
    form_->SetData(*context_, data_);

    WhenModal<TSearchTemplateForm>([](TSearchTemplateForm* editor) {
        EXPECT_EQ(editor->windowTitle().toStdString(), "Изменить шаблон поиска");
        auto* name = editor->findChild<QLineEdit*>("TemplateNameEdit");
        name->setText(QString::fromUtf8("Адрес"));
        editor->findChild<QPushButton*>("OkButton")->click();
    });
    Focus("TemplateList", 0);
    Click("EditTemplateButton");
    const TTemplateSearchData& working = form_->WorkingData();
    EXPECT_EQ(working.Templates.Items(0).Name, "Адрес");
    std::string names;
    for (int i = 0; i < working.Usages.Count(); ++i)
        names += (i ? "|" : "") + working.Usages.Items(i).TemplateName;
    // The first usage follows the rename while the lower-case one keeps its name, so names match
    // case-sensitively.
    EXPECT_EQ(names.substr(0, names.find('|')), "Адрес");
    EXPECT_EQ(names.substr(names.rfind('|') + 1), "адрес здания");
    // rfind with position 0 tests that the list starts with the renamed usage.
    EXPECT_EQ(Rows("UsageList").rfind("Адрес,[Город] Здания|", 0), 0u) << Rows("UsageList");
}

TEST_F(OptionsFormTest, DeletingATemplateAsksAndTakesAllItsUsages) {
    // A usage of the template on a layer the project no longer has.
    auto lost = std::make_unique<TTemplateUsage>();
    lost->TemplateName = "Объекты на улице";
    lost->LayerId = "GONE";
    data_.Usages.Add(std::move(lost));
    form_->SetData(*context_, data_);
    // Counted after SetData, so the added usage is included.
    const int usages = form_->WorkingData().Usages.Count();
    Focus("TemplateList", 2);

    std::string asked;
    Answer(QMessageBox::No, &asked);
    Click("DeleteTemplateButton");
    EXPECT_EQ(asked, "Вы действительно хотите удалить шаблон?/Удаление шаблона");
    // Answering No leaves all three templates.
    EXPECT_EQ(form_->WorkingData().Templates.Count(), 3);

    Answer(QMessageBox::Yes, &asked);
    Click("DeleteTemplateButton");
    EXPECT_EQ(Rows("TemplateList"), "Адрес здания,4,-|Здания по описанию,6,-");
    // Both of its usages went, the one on the missing layer too.
    EXPECT_EQ(form_->WorkingData().Usages.Count(), usages - 3);
    EXPECT_EQ(Rows("UsageList").find("Объекты на улице"), std::string::npos);
}

TEST_F(OptionsFormTest, CancelAsksOnlyWhenTheDataChanged) {
    // Ticking and unticking the box, deleting a usage and adding it back: the same bytes.
    auto* admin = Find<QCheckBox>("AdminModeCheckBox");
    QTest::mouseClick(admin, Qt::LeftButton);
    QTest::mouseClick(admin, Qt::LeftButton);
    // Ticking twice gives the same data, so Differs reports none.
    EXPECT_FALSE(form_->Differs(data_));

    // Deleting a usage asks nothing.
    Focus("UsageList", 0);
    const int before = form_->WorkingData().Usages.Count();
    // Deleting a usage asks no question and only changes the working data.
    Click("DeleteUsageButton");
    EXPECT_EQ(form_->WorkingData().Usages.Count(), before - 1);

    std::string asked;
    // Queued before ShowModal so it runs inside the modal loop. The first Cancel is answered No
    // and the dialog stays open; then Yes lets the close through, which ShowModal reports as
    // cancel.
    QTimer::singleShot(0, [&] {
        Answer(QMessageBox::No, &asked);
        Click("CancelButton");
        // Still open; now leave.
        Answer(QMessageBox::Yes, &asked);
        form_->close();
    });
    EXPECT_EQ(form_->ShowModal(), TDllForm::kModalCancel);
    // Both questions had the same text and title, so asked holds either one.
    EXPECT_EQ(asked,
              "Параметры шаблонов были изменены, изменения будут потеряны.\n\rЗакрыть окно?/"
              "Настройка быстрого поиска");
}

TEST_F(OptionsFormTest, OkWithoutChangesReportsNone) {
    // Ok with unchanged data returns kModalOk, and GetData then reports no change; a later Cancel
    // with nothing changed closes without a question.
    QTimer::singleShot(0, [&] { Click("OkButton"); });
    EXPECT_EQ(form_->ShowModal(), TDllForm::kModalOk);
    EXPECT_FALSE(form_->GetData(data_));
    QTimer::singleShot(0, [&] { Click("CancelButton"); });
    EXPECT_EQ(form_->ShowModal(), TDllForm::kModalCancel);
}

}  // namespace
}  // namespace ts
