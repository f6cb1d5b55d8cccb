/*
 * Builds a throwaway city project for each test and opens it in a real host session. The project
 * goes to a SQLite file in a fresh temp folder, or to a server database when a base URI has been
 * set. UseServer or UseFile must be called before construction, because the constructor reads the
 * shared gServerBase only once. Templates and usages added to data_ are what Search then hands to
 * TBatchSearch. Rows and Ids turn a result list into short strings for comparing.
 */
#include "tests/search_sql/city_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "host/project/project_database.h"
#include "platform/errors.h"
#include "search/batch_search.h"

namespace ts::test {
namespace {

// Empty selects the file backend. Only constructors read it, so a change affects only fixtures
// built afterwards.
std::string gServerBase;

// On a server the key column is id: add-ons name it unquoted, which the server folds.
std::string ForBackend(std::string sql, bool server) {
    if (!server) return sql;
    for (auto at = sql.find("\"ID\""); at != std::string::npos; at = sql.find("\"ID\"", at))
        sql.replace(at, 4, "id");
    return sql;
}

}  // namespace

void CityFixture::UseServer(const std::string& baseUri) { gServerBase = baseUri; }
void CityFixture::UseFile() { gServerBase.clear(); }

CityFixture::CityFixture() {
    // mkdtemp replaces the XXXXXX in the writable buffer with a unique name and creates that
    // directory; on failure the constructor throws.
    std::string pattern = (std::filesystem::temp_directory_path() / "ts-city-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The folder is made even for a server project, because the session's settings.sqlite is kept
    // there.
    folder_ = pattern;
    path_ = folder_ + "/city.sqlite";
    if (!gServerBase.empty()) {
        // The server database is created under the ts_city_ prefix, and its URI takes the place of
        // the file path.
        server_.emplace(gServerBase, "ts_city_");
        path_ = server_->Uri();
    }
    {
        // The project object lives only inside this block, so it is gone before the session opens
        // the same path.
        auto project = tavra::TProjectDatabase::Create(path_);
        // B7 is the only object without a b_main row, and b_addr has two rows for B2. On a server,
        // ForBackend turns every quoted "ID" in this script into id.
        project->Connection().Exec(ForBackend(R"sql(
INSERT INTO tavra_maps(id, caption) VALUES ('CITY', 'Город');
INSERT INTO tavra_layers(id, map_id, caption, sort_order) VALUES
    ('BLD', 'CITY', 'Здания', 0), ('PRC', 'CITY', 'Участки', 1);
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption, sort_order) VALUES
    ('B_ADDR', 'BLD', 1, 'b_addr', 'Адреса', 0),
    ('B_MAIN', 'BLD', 0, 'b_main', 'Здания', 1),
    ('B_TECH', 'BLD', 2, 'b_tech', 'Техника', 2),
    ('P_MAIN', 'PRC', 0, 'p_main', 'Участки', 0);
INSERT INTO tavra_objects(id, layer_id, x1, y1, x2, y2) VALUES
    ('B1', 'BLD', 0, 0, 10, 10), ('B2', 'BLD', 20, 0, 30, 10), ('B3', 'BLD', 40, 0, 50, 10),
    ('B4', 'BLD', 60, 0, 70, 10), ('B5', 'BLD', 80, 0, 90, 10), ('B6', 'BLD', 100, 0, 110, 10),
    ('B7', 'BLD', 120, 0, 130, 10),
    ('P1', 'PRC', 0, 20, 30, 40), ('P2', 'PRC', 40, 20, 70, 40);
CREATE TABLE b_main ("ID" TEXT, "NAME" TEXT, "FLOORS" INTEGER, "STREET" INTEGER, "NOTE" TEXT);
INSERT INTO b_main VALUES
    ('B1', 'улица Ленина, 1', 1, 1, 'кирпичный'),
    ('B2', 'Ленинградская улица, 7', 12, 3, NULL),
    ('B3', 'проспект Мира, 3', 5, 2, 'Кирпич и дерево'),
    ('B4', 'O''Brien house', 10, 9, 'x'),
    ('B5', '50%_off', 2, NULL, 'y'),
    ('B6', NULL, 21, 1, 'z');
CREATE TABLE b_addr ("ID" TEXT, "HOUSE" TEXT, "BLOCK" TEXT);
INSERT INTO b_addr VALUES ('B1', '1', NULL), ('B2', '7', 'к1'), ('B2', '7', 'к2'),
    ('B3', '3', NULL), ('B5', '15', 'а'), ('B7', '99', NULL);
CREATE TABLE b_tech ("ID" TEXT, "WALLS" TEXT);
INSERT INTO b_tech VALUES ('B1', 'кирпич'), ('B3', 'дерево');
CREATE TABLE p_main ("ID" TEXT, "NAME" TEXT, "STREET" INTEGER);
INSERT INTO p_main VALUES ('P1', 'Участок у Ленина', 1), ('P2', 'Пустырь', NULL);
CREATE TABLE streets ("code" INTEGER, "name" TEXT);
INSERT INTO streets VALUES (1, 'улица Ленина'), (2, 'проспект Мира'), (3, 'улица Ленина'),
    (NULL, 'без кода'), (4, 'Республиканская');
)sql", server_.has_value()));
    }
    // The settings file lives in the temp folder, so it is removed together with the project.
    session_ = tavra::THostSession::Create({"tester", folder_ + "/settings.sqlite"});
    session_->OpenProject(path_);
}

CityFixture::~CityFixture() {
    // The session is closed first so the folder is no longer in use when it is removed. server_ is
    // destroyed after this body, which drops the server database only after the session is gone.
    session_.Reset();
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be removed leaves no error
    // behind.
    std::filesystem::remove_all(folder_, ignored);
}

// Runs through the open session's connection, with the same ID rewrite as the seed script.
void CityFixture::Exec(const std::string& sql) {
    session_->Project().Connection().Exec(ForBackend(sql, server_.has_value()));
}

TSearchTemplate& CityFixture::AddTemplate(const std::string& name,
                                          const std::vector<std::string>& items) {
    auto t = std::make_unique<TSearchTemplate>();
    t->Name = name;
    // Each item is taken by value so it can be edited. For example, "-Улица@lookup" becomes the
    // item Улица, shown only and looked up in streets(code, name). Everything from "@lookup"
    // onward is dropped.
    for (std::string text : items) {
        auto item = std::make_unique<TTemplateItem>();
        if (!text.empty() && text[0] == '-') {
            item->Searchable = false;
            text.erase(0, 1);
        }
        const auto at = text.find("@lookup");
        if (at != std::string::npos) {
            text.erase(at);
            item->LookupTable = "streets";
            item->LookupCodeField = "code";
            item->LookupNameField = "name";
        }
        item->Name = text;
        t->Add(std::move(item));
    }
    return *data_.Templates.Add(std::move(t));
}

TTemplateUsage& CityFixture::AddUsage(const TSearchTemplate& t, const std::string& layer,
                                      const std::vector<Link>& links) {
    auto usage = std::make_unique<TTemplateUsage>();
    // InitFromTemplate gives the usage one link per item name; only those names can be bound
    // below, and any other name throws.
    usage->InitFromTemplate(t);
    usage->LayerId = layer;
    for (const Link& l : links) {
        TTemplateFieldLink* link = usage->FindLinkByName(l.item);
        if (!link) throw std::runtime_error("no item " + l.item);
        link->LinkTable = l.table;
        // Only the field ID is renamed, which matches the id column that ForBackend makes on a
        // server.
        link->LinkField = server_.has_value() && l.field == "ID" ? "id" : l.field;
        link->Options = l.options;
        link->PartialMode = l.mode;
    }
    return *data_.Usages.Add(std::move(usage));
}

TMapObjectLinkList CityFixture::Search(const std::string& templateName,
                                       const std::vector<std::pair<std::string, std::string>>& values) {
    // A fresh search for each call, so values set by one call never reach the next.
    TBatchSearch search(App(), data_, templateName);
    for (const auto& [field, value] : values) search.SetValue(field, value);
    TMapObjectLinkList results;
    search.Run(results);
    return results;
}

std::string CityFixture::Rows(const TMapObjectLinkList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) {
        ((s += i ? "|" : "") += list.ObjectId(i)) += ":";
        for (std::size_t j = 0; j < list.Row(i).size(); ++j) (s += j ? "," : "") += list.Row(i)[j];
    }
    return s;
}

std::string CityFixture::Ids(const TMapObjectLinkList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) (s += i ? "|" : "") += list.ObjectId(i);
    return s;
}

}  // namespace ts::test
