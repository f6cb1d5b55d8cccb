#pragma once
// A small town for the search window tests: a real project file opened by the reference host,
// its templates and usages built in code, and a window made for one of the templates.

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "host/project/host_session.h"
#include "model/template_search_data.h"
#include "search/window/template_search_form.h"
#include "tests/host/project_fixture.h"
#include "tests/support/typing.h"

namespace ts::test {

// Map TOWN "Город" (active) with layers BLD "Здания" (BLD_MAIN kind 0 "buildings",
// BLD_EXTRA kind 2 "bld_extra") and PARKS "Парки" (PRK_MAIN "parks"); map OTHER "Окраина" with
// layer FAR (FAR_MAIN "far_objects"). Objects B1..B6, P1, P2, F1. Lookup table "streets":
//   1 Республика, 2 Новая Речная, 3 Берег, 4 Речной вокзал, 5 and 6 Садовая, NULL Безымянная,
//   11..22 "Улица 1".."Улица 12".
// buildings (ID, STREET, NAME, FLOORS, NOTE):
//   B1 1 Школа 3 кирпич | B2 2 Больница 5 NULL | B3 3 NULL 2 дерево | B4 5 Почта 1 NULL |
//   B5 6 Аптека 2 "угол<TAB>двор" | B6 NULL Гараж 1 NULL
void WriteTownProject(const std::string& path);

// "Здания": Улица (lookup streets), Название, Этажей, Примечание (not searchable); usages on
//   BLD (all bound to BLD_MAIN) and FAR (Название bound to FAR_MAIN).
// "Показ": one item Название, not searchable; usage on BLD.
// "Места": Название; usages on BLD and PARKS.
// "Плохой справочник": Район (lookup "nosuch"); usage on BLD.
void AddTownTemplates(TTemplateSearchData& data);

// Object bounds as the project stores them.
TavraRect TownBounds(const std::string& objectId);

class TownTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<ITavraApplication> App() const { return session_.As<ITavraApplication>(); }
    const TSearchTemplate& Template(const std::string& name) const;

    // A window for the template, initialized; shown and active unless show is false.
    TTemplateSearchForm* MakeForm(const std::string& templateName, bool show = true);
    void Show(QWidget* window);

    std::string StoredSetting(const std::string& key) const;
    void StoreSetting(const std::string& key, const std::string& value);

    tavra::test::TTempFolder folder_;
    ComPtr<tavra::THostSession> session_;
    TTemplateSearchData data_;
    QPointer<TTemplateSearchForm> form_;
    // Texts the windows would have shown in message boxes.
    std::vector<QString> errors_;
};

using test::Press;
using test::Type;
// The rows of a list model as "a|b|c" per row joined by "\n".
std::string RowsText(const QAbstractItemModel& model);
// The display texts of column 0, joined by "|".
std::string ColumnText(const QAbstractItemModel& model, int column = 0);

}  // namespace ts::test
