#pragma once
// The administration dialogs' tests all start from a small demo city opened by the reference
// host, its stored search data loaded, and the dialogs' error boxes captured.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "host/project/demo_project.h"
#include "model/template_search_data.h"
#include "platform/stream.h"
#include "tests/host/project_fixture.h"
#include "tests/support/session_context.h"
#include "widgets/dll_form.h"
#include "widgets/x_list_view.h"

namespace ts::test {

class TDemoDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        tavra::WriteDemoProject(folder_.Path("city.sqlite"), 20);
        session_ = tavra::THostSession::Create({"tester", folder_.Path("settings.sqlite")});
        session_->OpenProject(folder_.Path("city.sqlite"));
        context_ = std::make_unique<TSessionContext>(session_);
        const auto image = session_->Project().ReadStream(kSearchDataStreamName);
        ASSERT_TRUE(image.has_value());
        TMemoryStream stream(*image);
        data_.LoadFromStream(stream);
        data_.BindUsagesToTemplates();
        ASSERT_EQ(data_.Templates.Count(), 3);
        ASSERT_EQ(data_.Usages.Count(), 4);
        TDllForm::SetErrorBoxHook([this](QWidget*, const QString& text) { errors_ << text; });
    }
    void TearDown() override { TDllForm::SetErrorBoxHook({}); }

    // A dialog's control by its object name; fails the test when there is none.
    template <class W>
    static W* Find(const QWidget& form, const char* name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A list's rows as "text,text|text,text" (one text per column).
    static std::string ListRows(const QWidget& form, const char* listName) {
        const auto* list = Find<TXListView>(form, listName);
        std::string s;
        for (int i = 0; list && i < list->RowCount(); ++i) {
            s += i ? "|" : "";
            for (int c = 0; c < list->columnCount(); ++c)
                s += (c ? "," : "") + list->Row(i)->text(c).toStdString();
        }
        return s;
    }

    tavra::test::TTempFolder folder_;
    ComPtr<tavra::THostSession> session_;
    std::unique_ptr<TSessionContext> context_;
    TTemplateSearchData data_;
    // Texts the dialogs would have shown in error boxes.
    QStringList errors_;
};

}  // namespace ts::test
