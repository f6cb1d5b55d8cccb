// The database metadata the administration dialogs offer, read from a real demo project through
// the reference host, plus a few tables that each test adds to show one rule.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <string>
#include <vector>

#include "host/project/demo_project.h"
#include "search/addon_db_utils.h"
#include "search/window/db_combos.h"
#include "tests/host/project_fixture.h"
#include "tests/support/session_context.h"

namespace ts {
namespace {

std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : "|") + i;
    return s;
}

std::string ComboTexts(const QComboBox& combo) {
    std::string s;
    for (int i = 0; i < combo.count(); ++i)
        s += (i ? "|" : "") + combo.itemText(i).toStdString();
    return s;
}

class DbUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project file lives inside the temporary folder, so each test starts from a fresh
        // copy that the folder removes afterwards.
        path_ = folder_.Path("city.sqlite");
        tavra::WriteDemoProject(path_, 20);
        // These statements go through a raw sqlite connection before the host opens the file, so
        // the host sees the extra tables, view and list rows as part of the project. photos has
        // two BLOB columns for the type filter. TAVR and Tavra_Extra test the system-name rule.
        // broken is a view over a table that does not exist. PHOTOS and far_away are added to the
        // second list. BARE is a layer with no tables.
        Exec(R"sql(
CREATE TABLE photos ("ID" TEXT, "PHOTO" BLOB, "NAME" TEXT, "SCAN" BLOB, "TAKEN" DATE);
CREATE TABLE TAVR (code INTEGER, name TEXT);
CREATE TABLE Tavra_Extra (code INTEGER, name TEXT);
CREATE VIEW broken AS SELECT code FROM no_such_table;
INSERT INTO tavra_table_list(name, sort_order) VALUES ('PHOTOS', 5), ('far_away', 6);
INSERT INTO tavra_layers(id, map_id, caption, sort_order) VALUES ('BARE', 'CITY', 'Без таблиц', 9);
)sql");
        // The settings file sits in the same temporary folder, so nothing outside it is touched.
        session_ = tavra::THostSession::Create({"tester", folder_.Path("settings.sqlite")});
        session_->OpenProject(path_);
        // Every function under test reads the project through this context, which wraps the open
        // session.
        context_ = std::make_unique<test::TSessionContext>(session_);
    }

    // Runs one or more statements on a separate connection and closes it again before the host
    // opens the file.
    void Exec(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // The error text is copied before sqlite3_free releases it. The close comes before the
        // assertion, so a failing statement still leaves no connection open.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Members are destroyed in reverse order: the context first, then the session, and the
    // temporary folder last, after nothing uses the files any more.
    tavra::test::TTempFolder folder_;
    std::string path_;
    ComPtr<tavra::THostSession> session_;
    std::unique_ptr<test::TSessionContext> context_;
};

TEST_F(DbUtilsTest, LayerTablesComeInTheHostsOrderWithIdNameAndCaption) {
    const TLayerTableList tables = TLayerTableList::Create(*context_, "BUILDINGS");
    std::vector<std::string> rows;
    // Each row reads ID/Name/Caption, so the order, the IDs and the captions are all checked at
    // once.
    for (const TLayerTable& t : tables) rows.push_back(t.ID + "/" + t.Name + "/" + t.Caption);
    EXPECT_EQ(Join(rows),
              "BLD_MAIN/buildings/Здания: основные сведения|"
              "BLD_ADDR/building_addresses/Адреса зданий|"
              "BLD_TECH/building_tech/Техническое состояние зданий");
}

TEST_F(DbUtilsTest, LayerWithoutTablesAndFailuresThatPassOn) {
    // A layer that exists but has no tables gives an empty list rather than an error.
    EXPECT_EQ(TLayerTableList::Create(*context_, "BARE").Count(), 0);
    // Failures while listing a layer's tables pass on, with the host's text.
    try {
        TLayerTableList::Create(*context_, "NO_SUCH");
        ADD_FAILURE() << "an unknown layer was listed";
    } catch (const EHResultError& e) {
        EXPECT_NE(e.Message().find("NO_SUCH"), std::string::npos) << e.Message();
        // The message names both the layer asked for and the host method in brackets.
        EXPECT_NE(e.Message().find("[IGvGISDatabase.GetLayerTables]"), std::string::npos);
    }
    // With the project closed, even a layer that exists cannot be listed.
    session_->CloseProject();
    EXPECT_THROW(TLayerTableList::Create(*context_, "BUILDINGS"), EHResultError);
}

TEST_F(DbUtilsTest, LookupCandidatesLeaveOutSystemTablesAndAppendTheSecondListOnce) {
    std::vector<std::string> names;
    // false leaves the system tables out of the list.
    ListLookupTables(*context_, false, names);
    const std::string listed = Join(names);
    // "TAVR" is shorter than the prefix; "Tavra_Extra" is a system table whatever its case.
    EXPECT_NE(listed.find("|TAVR|"), std::string::npos) << listed;
    // find is case-sensitive, so the mixed-case system table is checked on its own on the next
    // line.
    EXPECT_EQ(listed.find("tavra_"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Tavra_Extra"), std::string::npos) << listed;
    // "streets" and "PHOTOS" of the second list are tables already; "far_away" is new and last.
    EXPECT_EQ(std::count(names.begin(), names.end(), "streets"), 1);
    // The table photos already stands for PHOTOS, so the comparison with the second list ignores
    // letter case.
    EXPECT_EQ(std::count(names.begin(), names.end(), "PHOTOS"), 0);
    EXPECT_EQ(names.back(), "far_away");

    // The destination's own entries count too when the second list is appended.
    std::vector<std::string> all = {"FAR_AWAY"};
    ListLookupTables(*context_, true, all);
    EXPECT_EQ(std::count(all.begin(), all.end(), "far_away"), 0);
    // With true, the system tables are listed as well, whatever the case of their names.
    EXPECT_NE(Join(all).find("tavra_users"), std::string::npos);
    EXPECT_NE(Join(all).find("Tavra_Extra"), std::string::npos);
}

TEST_F(DbUtilsTest, FieldCombosFilterByTypeAndTellHowMany) {
    QComboBox code, name;
    // Both combos get the same columns. true asks for the count hint in each tooltip.
    FillFieldCombos(*context_, "photos", {&code, &name}, kEditorFieldTypes, true);
    // The two BLOB columns are not offered.
    EXPECT_EQ(ComboTexts(code), "ID|NAME|TAKEN");
    EXPECT_EQ(ComboTexts(name), "ID|NAME|TAKEN");
    // The hint reads shown of total: 3 of the 5 columns of photos pass the filter.
    EXPECT_EQ(code.toolTip().toStdString(), "Всего: 3 из 5");
    EXPECT_EQ(name.toolTip().toStdString(), "Всего: 3 из 5");
    // Filling leaves no item chosen.
    EXPECT_EQ(code.currentIndex(), -1);

    // No type codes: every column.
    FillFieldCombos(*context_, "photos", {&code}, {}, true);
    EXPECT_EQ(ComboTexts(code), "ID|PHOTO|NAME|SCAN|TAKEN");
    EXPECT_EQ(code.toolTip().toStdString(), "Всего: 5 из 5");
}

TEST_F(DbUtilsTest, FieldCombosOnAMissingTableKeepTheirEntries) {
    QComboBox combo;
    combo.addItems({"A", "B"});
    // A missing table keeps the old entries and puts the error in the tooltip.
    FillFieldCombos(*context_, "nosuch", {&combo}, kEditorFieldTypes, true);
    EXPECT_EQ(ComboTexts(combo), "A|B");
    EXPECT_EQ(combo.toolTip().toStdString(), "Ошибка: Не найдена таблица \"nosuch\"");

    // Without a hint asked for, nothing is shown.
    QComboBox quiet;
    FillFieldCombos(*context_, "nosuch", {&quiet}, kEditorFieldTypes, false);
    EXPECT_TRUE(quiet.toolTip().isEmpty());

    session_->CloseProject();
    // A closed project gives the same "table not found" text as a missing table.
    FillFieldCombos(*context_, "photos", {&combo}, kEditorFieldTypes, true);
    EXPECT_EQ(ComboTexts(combo), "A|B");
    EXPECT_EQ(combo.toolTip().toStdString(), "Ошибка: Не найдена таблица \"photos\"");
}

TEST_F(DbUtilsTest, AHostFailureWhileListingColumnsEmptiesTheListsAndNeverRaises) {
    QComboBox a, b;
    a.addItems({"old"});
    b.addItems({"old"});
    // The view exists, but the host cannot read its columns.
    EXPECT_NO_THROW(FillFieldCombos(*context_, "broken", {&a, &b}, kEditorFieldTypes, true));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(b.count(), 0);
    const std::string hint = a.toolTip().toStdString();
    // rfind at position 0 is a prefix test. The hint starts with the view's name and then carries
    // sqlite's own error text.
    EXPECT_EQ(hint.rfind("Ошибка(\"broken\"): ", 0), 0u) << hint;
    EXPECT_NE(hint.find("no_such_table"), std::string::npos) << hint;
}

TEST(DbCombosTest, TableEntriesCarryIdAndName) {
    QComboBox combo;
    // The caption is what the combo shows. The ID and name are stored with the item.
    AddLayerTableItem(combo, {"BLD_MAIN", "buildings", "Здания"});
    AddLayerTableItem(combo, {"bld_main", "other", "Другие"});
    EXPECT_EQ(ComboTexts(combo), "Здания|Другие");
    EXPECT_EQ(TableIdOfItem(combo, 1), "bld_main");
    EXPECT_EQ(TableNameOfItem(combo, 0), "buildings");
    // Indexes below zero or past the last item give empty strings.
    for (int out : {-1, 2}) {
        EXPECT_EQ(TableIdOfItem(combo, out), "");
        EXPECT_EQ(TableNameOfItem(combo, out), "");
    }
    // IDs match exactly.
    EXPECT_EQ(IndexOfTableId(combo, "bld_main"), 1);
    // Only exact IDs match, so "Bld_Main" finds neither entry.
    EXPECT_EQ(IndexOfTableId(combo, "Bld_Main"), -1);
}

TEST(DbCombosTest, SelectItemTextIgnoresLetterCaseAndSelectsNothingWhenAbsent) {
    QComboBox combo;
    combo.addItems({"Код", "Название", "НАЗВАНИЕ"});
    // The first entry that matches while ignoring case wins: index 1, not 2. For Cyrillic this
    // relies on the ru_RU locale that main sets.
    SelectItemText(combo, "название");
    EXPECT_EQ(combo.currentIndex(), 1);
    SelectItemText(combo, "нет такого");
    // A text with no match clears the choice instead of keeping the earlier one.
    EXPECT_EQ(combo.currentIndex(), -1);
}

}  // namespace
}  // namespace ts
