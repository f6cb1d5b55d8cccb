/*
 * Writes a small SQLite town project, declares the search templates and layer usages the window
 * tests search with, and provides a fixture around them. SetUp writes the project, opens a host
 * session on it with a separate settings file, adds the templates and collects error-box texts
 * into errors_. MakeForm builds and initializes a form from a named template, optionally showing
 * it. TearDown frees that form and drains queued events. The remaining helpers give expected
 * object bounds and flatten model contents into comparable strings.
 */
#include "tests/search_window/town_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <map>

#include "host/project/project_database.h"

namespace ts::test {

void WriteTownProject(const std::string& path) {
    auto project = tavra::TProjectDatabase::Create(path);
    std::string streets;
    // Twelve filler streets, coded 11 to 22, are appended after the fixed ones. For i = 1 this
    // gives ", (11, 'Улица 1')". The raw SQL string ends mid-INSERT so this text completes the
    // statement before the closing ";".
    for (int i = 1; i <= 12; ++i)
        streets += ", (" + std::to_string(10 + i) + ", 'Улица " + std::to_string(i) + "')";
    // NULLs are placed on purpose: B3 has no name and B6 no street. A streets row has no code, and
    // B5's note contains a tab.
    project->Connection().Exec(R"sql(
INSERT INTO tavra_maps(id, caption, sort_order) VALUES
    ('TOWN', 'Город', 0), ('OTHER', 'Окраина', 1);
INSERT INTO tavra_layers(id, map_id, caption, sort_order) VALUES
    ('BLD', 'TOWN', 'Здания', 0), ('PARKS', 'TOWN', 'Парки', 1), ('FAR', 'OTHER', 'Дальний', 0);
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption, flags, sort_order) VALUES
    ('BLD_MAIN', 'BLD', 0, 'buildings', 'Здания', 0, 0),
    ('BLD_EXTRA', 'BLD', 2, 'bld_extra', 'Доп', 0, 1),
    ('PRK_MAIN', 'PARKS', 0, 'parks', 'Парки', 0, 0),
    ('FAR_MAIN', 'FAR', 0, 'far_objects', 'Дальние', 0, 0);
CREATE TABLE buildings ("ID" TEXT, "STREET" INTEGER, "NAME" TEXT, "FLOORS" INTEGER, "NOTE" TEXT);
INSERT INTO buildings VALUES
    ('B1', 1, 'Школа', 3, 'кирпич'), ('B2', 2, 'Больница', 5, NULL), ('B3', 3, NULL, 2, 'дерево'),
    ('B4', 5, 'Почта', 1, NULL), ('B5', 6, 'Аптека', 2, 'угол' || char(9) || 'двор'),
    ('B6', NULL, 'Гараж', 1, NULL);
CREATE TABLE bld_extra ("ID" TEXT, "OWNER" TEXT);
CREATE TABLE parks ("ID" TEXT, "NAME" TEXT);
INSERT INTO parks VALUES ('P1', 'Парк Победы'), ('P2', 'Сквер');
CREATE TABLE far_objects ("ID" TEXT, "NAME" TEXT);
INSERT INTO far_objects VALUES ('F1', 'Школа');
CREATE TABLE streets (code INTEGER, name TEXT);
INSERT INTO streets VALUES (1, 'Республика'), (2, 'Новая Речная'), (3, 'Берег'),
    (4, 'Речной вокзал'), (5, 'Садовая'), (6, 'Садовая'), (NULL, 'Безымянная'))sql" +
                               streets + R"sql(;
INSERT INTO tavra_objects(id, layer_id, x1, y1, x2, y2, shape) VALUES
    ('B1', 'BLD', 10, 20, 30, 40, NULL), ('B2', 'BLD', 50, 20, 70, 45, NULL),
    ('B3', 'BLD', 90, 20, 110, 40, NULL), ('B4', 'BLD', 130, 20, 150, 40, NULL),
    ('B5', 'BLD', 170, 20, 190, 40, NULL), ('B6', 'BLD', 210, 20, 230, 40, NULL),
    ('P1', 'PARKS', 0, 100, 80, 180, NULL), ('P2', 'PARKS', 100, 100, 140, 150, NULL),
    ('F1', 'FAR', 500, 500, 510, 510, NULL);
INSERT INTO tavra_users(name, full_name) VALUES ('tester', 'Тестовый');
)sql");
}

// The bounds repeat the BLD rows of tavra_objects, so locating an object can be checked against
// them. at() throws std::out_of_range for any other id.
TavraRect TownBounds(const std::string& objectId) {
    static const std::map<std::string, TavraRect> bounds = {
        {"B1", {10, 20, 30, 40}},   {"B2", {50, 20, 70, 45}},   {"B3", {90, 20, 110, 40}},
        {"B4", {130, 20, 150, 40}}, {"B5", {170, 20, 190, 40}}, {"B6", {210, 20, 230, 40}},
    };
    return bounds.at(objectId);
}

namespace {

// Lookup items use the code and name columns, which match the streets table's layout.
TTemplateItem* AddItem(TSearchTemplate& t, const std::string& name, bool searchable = true,
                       const std::string& lookup = {}) {
    auto item = std::make_unique<TTemplateItem>();
    item->Name = name;
    item->Searchable = searchable;
    if (!lookup.empty()) {
        item->LookupTable = lookup;
        item->LookupCodeField = "code";
        item->LookupNameField = "name";
    }
    return t.Add(std::move(item));
}

struct TBinding {
    const char* item;
    const char* table;
    const char* field;
};

// Links are made for every template item and then bound by item name. Each binding must name an
// item of the template, since the found link is used without a check.
void AddUsage(TTemplateSearchData& data, const TSearchTemplate& t, const std::string& layer,
              std::initializer_list<TBinding> bindings) {
    auto usage = std::make_unique<TTemplateUsage>();
    usage->TemplateName = t.Name;
    usage->LayerId = layer;
    usage->InitFromTemplate(t);
    for (const TBinding& b : bindings) {
        TTemplateFieldLink* link = usage->FindLinkByName(b.item);
        link->LinkTable = b.table;
        link->LinkField = b.field;
    }
    data.Usages.Add(std::move(usage));
}

TSearchTemplate& AddTemplate(TTemplateSearchData& data, const std::string& name) {
    auto t = std::make_unique<TSearchTemplate>();
    t->Name = name;
    return *data.Templates.Add(std::move(t));
}

}  // namespace

// Здания has three searchable items and a non-searchable note, and its FAR usage binds only the
// name. Показ has nothing searchable. Места spans two layers. Плохой справочник points its lookup
// at a table that does not exist.
void AddTownTemplates(TTemplateSearchData& data) {
    TSearchTemplate& buildings = AddTemplate(data, "Здания");
    AddItem(buildings, "Улица", true, "streets");
    AddItem(buildings, "Название");
    AddItem(buildings, "Этажей");
    AddItem(buildings, "Примечание", false);
    AddUsage(data, buildings, "BLD",
             {{"Улица", "BLD_MAIN", "STREET"},
              {"Название", "BLD_MAIN", "NAME"},
              {"Этажей", "BLD_MAIN", "FLOORS"},
              {"Примечание", "BLD_MAIN", "NOTE"}});
    AddUsage(data, buildings, "FAR", {{"Название", "FAR_MAIN", "NAME"}});

    TSearchTemplate& display = AddTemplate(data, "Показ");
    AddItem(display, "Название", false);
    AddUsage(data, display, "BLD", {{"Название", "BLD_MAIN", "NAME"}});

    TSearchTemplate& places = AddTemplate(data, "Места");
    AddItem(places, "Название");
    AddUsage(data, places, "BLD", {{"Название", "BLD_MAIN", "NAME"}});
    AddUsage(data, places, "PARKS", {{"Название", "PRK_MAIN", "NAME"}});

    TSearchTemplate& broken = AddTemplate(data, "Плохой справочник");
    AddItem(broken, "Район", true, "nosuch");
    AddUsage(data, broken, "BLD", {{"Район", "BLD_MAIN", "STREET"}});
}

// The settings file is separate from the project so it survives closing and reopening the project.
void TownTest::SetUp() {
    WriteTownProject(folder_.Path("town.sqlite"));
    session_ = tavra::THostSession::Create({"tester", folder_.Path("settings.sqlite")});
    session_->OpenProject(folder_.Path("town.sqlite"));
    AddTownTemplates(data_);
    // Error boxes are replaced by a hook that records their text, so tests can compare messages
    // without dialogs.
    TDllForm::SetErrorBoxHook([this](QWidget*, const QString& text) { errors_.push_back(text); });
}

void TownTest::TearDown() {
    // form_ reads null once its form is gone, so this is harmless after a test has deleted it.
    delete form_.data();
    TDllForm::SetErrorBoxHook({});
    // Deferred deletes and posted events of this test must not reach the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

const TSearchTemplate& TownTest::Template(const std::string& name) const {
    const TSearchTemplate* t = data_.Templates.FindByName(name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
}

TTemplateSearchForm* TownTest::MakeForm(const std::string& templateName, bool show) {
    form_ = new TTemplateSearchForm(nullptr);
    form_->Initialize(App(), &Template(templateName), &data_.Usages);
    if (show) Show(form_);
    return form_;
}

void TownTest::Show(QWidget* window) {
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

std::string TownTest::StoredSetting(const std::string& key) const {
    // Reads the user settings in which the form keeps its place under "SearchTemplate\<name>\..."
    // keys.
    return App()->Settings()->ReadString(3, 0, key);
}

void TownTest::StoreSetting(const std::string& key, const std::string& value) {
    App()->Settings()->WriteString(3, 0, key, value);
}

// Rows are joined by newlines and cells by "|", each cell taken from the model's display data.
std::string RowsText(const QAbstractItemModel& model) {
    std::string text;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (r) text += "\n";
        for (int c = 0; c < model.columnCount(); ++c)
            text += (c ? "|" : "") + model.index(r, c).data().toString().toStdString();
    }
    return text;
}

// Gives one column's cells joined by "|".
std::string ColumnText(const QAbstractItemModel& model, int column) {
    std::string text;
    for (int r = 0; r < model.rowCount(); ++r)
        text += (r ? "|" : "") + model.index(r, column).data().toString().toStdString();
    return text;
}

}  // namespace ts::test
