// Trigram indexes on a server project's text columns: which columns get one, that a rerun and a
// drop do what they say, the errors, and the point of them: the server answers the add-on's
// LIKE conditions from the index and finds the same rows as without it. The server tests skip
// without the test cluster (TS_PG_URI).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "host/project/trigram_indexes.h"
#include "model/template_field_link.h"
#include "platform/errors.h"
#include "search/field_criteria.h"
#include "tests/host/demo_search.h"
#include "tests/host/project_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

using test::ErrorOf;
using test::RunTavra;

// A long Cyrillic table whose two columns share a prefix longer than an identifier may be:
// names built from table and column would be cut to the same 63 bytes.
constexpr char kFacades[] = "Отделка_фасадов_жилых_домов";
constexpr char kNorth[] = "МАТЕРИАЛ_ОТДЕЛКИ_ФАСАДА_СЕВЕР";
constexpr char kSouth[] = "МАТЕРИАЛ_ОТДЕЛКИ_ФАСАДА_ЮГ";

// Semantic tables: houses (text, varchar, char and other columns), the facades table, a view,
// "Lines" registered in another case than the table's, a name without a table; lookup tables:
// streets, houses again and a host table. notes is no one's.
void WriteTownProject(const std::string& uri) {
    std::string sql = R"sql(
INSERT INTO tavra_maps(id, caption) VALUES ('TOWN', 'Город');
INSERT INTO tavra_layers(id, map_id, caption) VALUES ('HOUSES', 'TOWN', 'Дома'),
    ('LINES', 'TOWN', 'Линии');
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption, sort_order) VALUES
    ('H_MAIN', 'HOUSES', 0, 'houses', 'Дома', 0),
    ('H_FACADE', 'HOUSES', 1, '{facades}', 'Фасады', 1),
    ('H_VIEW', 'HOUSES', 2, 'houses_view', 'Вид', 2),
    ('L_MAIN', 'LINES', 0, 'Lines', 'Линии', 0),
    ('L_GONE', 'LINES', 1, 'no_such_table', 'Нет', 1);
INSERT INTO tavra_table_list(name, sort_order) VALUES ('streets', 0), ('houses', 1),
    ('tavra_users', 2);
CREATE TABLE houses (id TEXT NOT NULL, "WALLS" VARCHAR(60), "FLOORS" INTEGER,
    "AREA" DOUBLE PRECISION, "NOTE" TEXT, "POSTCODE" CHAR(6), "BUILT" DATE, "PHOTO" BYTEA);
CREATE INDEX houses_by_id ON houses(id);
CREATE TABLE "{facades}" (id TEXT NOT NULL, "{north}" TEXT, "{south}" TEXT);
CREATE VIEW houses_view AS SELECT id, "NOTE" FROM houses;
CREATE TABLE lines (id TEXT NOT NULL, "KIND" TEXT, "LENGTH" INTEGER);
CREATE TABLE streets (code INTEGER, name TEXT, kind VARCHAR(20));
CREATE TABLE notes (id TEXT, txt TEXT);
)sql";
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"{facades}", kFacades},
                                     {"{north}", kNorth},
                                     {"{south}", kSouth}})
        for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark))
            sql.replace(at, mark.size(), name);
    TProjectDatabase::Create(uri)->Connection().Exec(sql);
}

// The trigram indexes the server holds, one "table.column expression method/opclass" line
// each, by table and column, and their names.
struct TServerIndexes {
    std::string lines;
    std::vector<std::string> names;
    std::vector<std::string> expectedNames;  // TrigramIndexName of each table and column
};

TServerIndexes ServerIndexes(const std::string& uri) {
    TPgConnection db(uri);
    auto s = db.Prepare(
        "SELECT t.relname::text, a.attname::text, pg_get_indexdef(i.indexrelid, 1, true), "
        "am.amname::text, oc.opcname::text, c.relname::text "
        "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_class t ON t.oid = i.indrelid JOIN pg_am am ON am.oid = c.relam "
        "JOIN pg_opclass oc ON oc.oid = i.indclass[0] "
        "JOIN pg_depend d ON d.classid = 'pg_class'::regclass AND d.objid = i.indexrelid "
        "AND d.refobjsubid > 0 "
        "JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid "
        "WHERE starts_with(c.relname::text, 'tavra_trgm_') ORDER BY 1, 2");
    TServerIndexes found;
    while (s.Step()) {
        found.lines += s.Text(0) + "." + s.Text(1) + " " + s.Text(2) + " " + s.Text(3) + "/" +
                       s.Text(4) + "\n";
        found.names.push_back(s.Text(5));
        found.expectedNames.push_back(TrigramIndexName(s.Text(0), s.Text(1)));
    }
    return found;
}

std::string ExpectedTownIndexes() {
    return std::string("houses.NOTE upper(\"NOTE\") gin/gin_trgm_ops\n"
                       "houses.POSTCODE upper(\"POSTCODE\"::text) gin/gin_trgm_ops\n"
                       "houses.WALLS upper(\"WALLS\"::text) gin/gin_trgm_ops\n"
                       "lines.KIND upper(\"KIND\") gin/gin_trgm_ops\n"
                       "streets.kind upper(kind::text) gin/gin_trgm_ops\n"
                       "streets.name upper(name) gin/gin_trgm_ops\n") +
           kFacades + "." + kNorth + " upper(\"" + kNorth + "\") gin/gin_trgm_ops\n" + kFacades +
           "." + kSouth + " upper(\"" + kSouth + "\") gin/gin_trgm_ops\n";
}

class TrigramIndexes : public test::TServerDatabaseTest {
protected:
    void SetUp() override {
        test::TServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        WriteTownProject(uri_);
        project_ = TProjectDatabase::Open(uri_);
    }

    std::unique_ptr<TProjectDatabase> project_;
};

TEST_F(TrigramIndexes, EveryTextColumnOfTheListedTablesGetsOne) {
    const TTrigramIndexReport report = CreateTrigramIndexes(*project_);
    // Not the number, date and byte columns, not the key column, not the table no one lists,
    // not the host tables.
    const TServerIndexes found = ServerIndexes(uri_);
    EXPECT_EQ(found.lines, ExpectedTownIndexes());
    EXPECT_EQ(found.names, found.expectedNames);
    EXPECT_EQ(std::set<std::string>(found.names.begin(), found.names.end()).size(), 8u);

    EXPECT_EQ(report.Indexes.size(), 8u);
    for (const TTrigramIndex& index : report.Indexes) EXPECT_TRUE(index.Made) << index.Name;
    std::string skipped;
    for (const TSkippedTable& s : report.Skipped) skipped += s.Table + ": " + s.Reason + "\n";
    EXPECT_EQ(skipped,
              "houses_view: a view\nno_such_table: no such table\ntavra_users: a host table\n");
}

TEST_F(TrigramIndexes, RerunKeepsThemAndDropRemovesThem) {
    CreateTrigramIndexes(*project_);
    const TServerIndexes first = ServerIndexes(uri_);

    const TTrigramIndexReport again = CreateTrigramIndexes(*project_);
    EXPECT_EQ(again.Indexes.size(), 8u);
    for (const TTrigramIndex& index : again.Indexes) EXPECT_FALSE(index.Made) << index.Name;
    EXPECT_EQ(ServerIndexes(uri_).names, first.names);

    // An index named like ours goes too, on whatever table: the prefix is ours.
    project_->Connection().Exec(
        "CREATE INDEX tavra_trgm_notes ON notes USING gin (UPPER(txt) gin_trgm_ops)");
    EXPECT_EQ(DropTrigramIndexes(*project_), 9);
    EXPECT_EQ(ServerIndexes(uri_).lines, "");
    EXPECT_EQ(DropTrigramIndexes(*project_), 0);
    TPgConnection db(uri_);
    auto kept = db.Prepare(
        "SELECT (SELECT count(*) FROM pg_class WHERE relname = 'houses_by_id'), "
        "(SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm')");
    ASSERT_TRUE(kept.Step());
    EXPECT_EQ(kept.Text(0) + "|" + kept.Text(1), "1|1");

    const TTrigramIndexReport remade = CreateTrigramIndexes(*project_);
    for (const TTrigramIndex& index : remade.Indexes) EXPECT_TRUE(index.Made) << index.Name;
    EXPECT_EQ(ServerIndexes(uri_).names, first.names);
}

// A login role of its own for one test, with the base URI's server; dropped at the end, what
// it owns given back to the test's user.
class TTestRole {
public:
    TTestRole(const test::TServerDatabase& database, std::string base)
        : database_(database), base_(std::move(base)) {
        static std::atomic<int> counter{0};
        name_ = "tavra_test_role_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        database_.AdminExec("CREATE ROLE " + name_ + " LOGIN");
    }
    TTestRole(const TTestRole&) = delete;
    TTestRole& operator=(const TTestRole&) = delete;
    ~TTestRole() {
        try {
            TPgConnection(database_.Uri())
                .Exec("REASSIGN OWNED BY " + name_ + " TO CURRENT_USER; DROP OWNED BY " + name_);
            database_.AdminExec("DROP ROLE " + name_);
        } catch (const std::exception&) {
            // Left for the throwaway cluster to take with it.
        }
    }

    const std::string& Name() const { return name_; }
    // The database's URI with this role as its user.
    std::string Uri() const {
        const auto scheme = base_.find("://") + 3;
        const auto at = base_.find('@', scheme);
        return base_.substr(0, scheme) + name_ + base_.substr(at) + "/" + database_.Name();
    }

private:
    const test::TServerDatabase& database_;
    std::string base_;
    std::string name_;
};

TEST_F(TrigramIndexes, WhatTheServerRefusesIsNamedAndNothingIsMade) {
    const TTestRole role(*database_, test::TestServerBase());
    project_->Connection().Exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role.Name());
    // Given a user who may read the project but not make an extension in it,
    std::string error = ErrorOf([&] { CreateTrigramIndexes(*TProjectDatabase::Open(role.Uri())); });
    EXPECT_EQ(error.rfind(role.Uri() + ": cannot create the extension pg_trgm (permission denied",
                          0),
              0u)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // and, once the extension is there, who owns houses but not the facades table:
    project_->Connection().Exec("CREATE EXTENSION pg_trgm; ALTER TABLE houses OWNER TO " +
                                role.Name() + "; GRANT CREATE ON SCHEMA public TO " +
                                role.Name());
    error = ErrorOf([&] { CreateTrigramIndexes(*TProjectDatabase::Open(role.Uri())); });
    EXPECT_EQ(error, role.Uri() + ": cannot make the trigram index on " + kFacades + "." + kNorth +
                         " (must be owner of table " + kFacades + "); no index was made");
    // houses' indexes, made before, went with the rest.
    EXPECT_EQ(ServerIndexes(uri_).lines, "");
}

TEST(TrigramIndexesOnAFile, AreRefusedWithOneLine) {
    test::TTempFolder folder;
    const std::string file = folder.Path("village.tavra");
    test::WriteVillageProject(file);
    auto project = TProjectDatabase::Open(file);
    const std::string expected =
        file + " is a project file: trigram indexes need a project on a PostgreSQL server";
    EXPECT_EQ(ErrorOf([&] { CreateTrigramIndexes(*project); }), expected);
    EXPECT_EQ(ErrorOf([&] { DropTrigramIndexes(*project); }), expected);

    auto [status, out] = RunTavra(folder, {"index", file});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, expected + "\n");
    // The demo refuses the option before it writes anything.
    const std::string city = folder.Path("city.tavra");
    std::tie(status, out) = RunTavra(folder, {"demo", city, "--objects", "10", "--trigram-indexes"});
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("--trigram-indexes needs a postgresql:// PROJECT"), std::string::npos) << out;
    EXPECT_TRUE(test::FileBytes(city).empty());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"index"}, {"index", file, "--dropp"}, {"index", file, file}})
        EXPECT_EQ(RunTavra(folder, args).first, 2) << args.back();
}

TEST(TrigramIndexNames, StayWithinAnIdentifierAndApart) {
    const std::string longCyrillic = std::string(kFacades) + "_и_их_пристроек_по_годам";
    const std::pair<std::string, std::string> pairs[] = {
        {"buildings", "WALLS"},   {"buildings", "NOTE"},  {"Buildings", "WALLS"},
        {"ab", "c"},              {"a", "bc"},            {kFacades, kNorth},
        {kFacades, kSouth},       {longCyrillic, kNorth}, {longCyrillic, kSouth},
        {std::string(60, 'x') + "1", std::string(60, 'y')},
        {std::string(60, 'x') + "2", std::string(60, 'y')},
    };
    std::set<std::string> names;
    for (const auto& [table, column] : pairs) {
        const std::string name = TrigramIndexName(table, column);
        SCOPED_TRACE(table + "." + column + " -> " + name);
        EXPECT_LE(name.size(), 63u);
        EXPECT_EQ(name.rfind("tavra_trgm_", 0), 0u);
        EXPECT_EQ(TrigramIndexName(table, column), name);
        // Unquoted-safe: lower-case ASCII letters, digits and "_" only.
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
                  std::string::npos);
        EXPECT_TRUE(names.insert(name).second);
    }
    EXPECT_EQ(TrigramIndexName("building_addresses", "HOUSE").rfind(
                  "tavra_trgm_building_addresses_house_", 0),
              0u);
}

// ---- The point of it: the add-on's conditions on a table of Cyrillic text.

constexpr int kHouses = 20000;

// Walls by row number: common values with every case and ё, a word after each kind of
// separator, and rare ones (every 500th row) that only an index finds quickly.
void FillHouses(TDbConnection& db) {
    db.Exec(R"sql(
INSERT INTO houses(id, "WALLS", "FLOORS", "NOTE")
SELECT 'H' || lpad(i::text, 6, '0'),
       CASE WHEN i % 500 = 0 THEN 'щебень; ШЛАКОБЛОК (старый)'
            WHEN i % 500 = 1 THEN 'сталь_оцинкованная'
            ELSE (ARRAY['кирпич', 'Кирпич силикатный', 'панель железобетонная',
                        'монолитный ЖЕЛЕЗОБЕТОН', 'дерево (брус)', 'газобетонный блок',
                        'каркас металлический;сэндвич-панели', 'ёлочная доска', 'ЁЖ/ель',
                        NULL])[1 + i % 10] END,
       i % 25,
       CASE WHEN i % 97 = 0 THEN 'Капитальный ремонт кровли — 2019 г.'
            WHEN i % 89 = 0 THEN 'ремонт' END
FROM generate_series(1, )sql" + std::to_string(kHouses) + ") i");
}

struct TLikeCase {
    const char* name;
    const char* column;
    std::uint8_t mode;
    const char* value;  // as typed
    bool indexed;       // the plan must read the index
    bool finds = true;  // some rows match
};

TEST_F(TrigramIndexes, ServerAnswersTheAddOnsLikeFromTheIndexWithTheSameRows) {
    FillHouses(project_->Connection());
    const TLikeCase cases[] = {
        {"anywhere, rare", "NOTE", ts::pmAnywhere, "ремонт", true},
        {"word start, rare", "WALLS", ts::pmWordStart, "шлако", true},
        {"word start after '('", "WALLS", ts::pmWordStart, "стар", true},
        {"value start, rare", "WALLS", ts::pmValueStart, "Щебень", true},
        {"word start, common", "WALLS", ts::pmWordStart, "желез", false},
        {"word start after '-'", "WALLS", ts::pmWordStart, "панели", false},
        {"word start with ё", "WALLS", ts::pmWordStart, "ёлоч", false},
        {"anywhere, escaped _", "WALLS", ts::pmAnywhere, "ль_оц", false},
        {"anywhere, two letters", "WALLS", ts::pmAnywhere, "ёж", false},
        {"value start, inside a word only", "WALLS", ts::pmValueStart, "бетон", false, false},
    };
    // The conditions the add-on writes for a case-insensitive partial match.
    std::vector<std::string> queries;
    for (const TLikeCase& c : cases) {
        ts::TTemplateFieldLink link;
        link.Options = ts::loCaseInsensitive | ts::loPartialValue;
        link.PartialMode = c.mode;
        ts::TFieldCriteria criteria(c.column, link, false, false);
        criteria.AddValue(c.value);
        queries.push_back("SELECT ID FROM \"houses\" t WHERE " + criteria.Condition() +
                          " ORDER BY 1");
    }
    const auto ids = [&](const std::string& sql) {
        std::string found;
        for (auto s = project_->PrepareQuery(sql, {}); s.Step();) found += s.Text(0) + " ";
        return found;
    };
    const auto plan = [&](const std::string& sql) {
        std::string text;
        for (auto s = project_->Connection().Prepare("EXPLAIN " + sql); s.Step();)
            text += s.Text(0) + "\n";
        return text;
    };

    std::vector<std::string> without;
    for (const std::string& sql : queries) without.push_back(ids(sql));
    CreateTrigramIndexes(*project_);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TLikeCase& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ": " + queries[i]);
        EXPECT_EQ(ids(queries[i]), without[i]);
        EXPECT_EQ(without[i] != "", c.finds) << without[i];
        if (!c.indexed) continue;
        const std::string shown = plan(queries[i]);
        EXPECT_NE(shown.find("Bitmap Index Scan on " + TrigramIndexName("houses", c.column)),
                  std::string::npos)
            << shown;
        if (c.mode == ts::pmWordStart) {
            EXPECT_NE(shown.find("BitmapOr"), std::string::npos) << shown;
        }
    }
}

TEST_F(TrigramIndexes, CommandLineMakesAndDropsThem) {
    test::TTempFolder folder;
    auto [status, out] = RunTavra(folder, {"index", uri_});
    EXPECT_EQ(status, 0) << out;
    const std::string made = uri_ + ": 8 trigram indexes on 4 tables (8 made now, 0 already there)";
    EXPECT_NE(out.find("\n" + made + " in "), std::string::npos) << out;
    EXPECT_NE(out.find("  houses.WALLS: " + TrigramIndexName("houses", "WALLS") + ", made\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  skipped houses_view: a view\n"), std::string::npos) << out;
    std::tie(status, out) = RunTavra(folder, {"index", uri_});
    EXPECT_NE(out.find(uri_ + ": 8 trigram indexes on 4 tables (0 made now, 8 already there)"),
              std::string::npos)
        << out;
    std::tie(status, out) = RunTavra(folder, {"index", "--drop", uri_});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, uri_ + ": 8 trigram indexes dropped\n");
    EXPECT_EQ(ServerIndexes(uri_).lines, "");
}

class TrigramDemo : public test::TServerDatabaseTest {};

TEST_F(TrigramDemo, DemoMakesThemAfterWritingTheCity) {
    test::TTempFolder folder;
    auto [status, out] =
        RunTavra(folder, {"demo", uri_, "--objects", "40", "--trigram-indexes"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\nMade 18 trigram indexes on 10 tables (18 made now, 0 already there) in "),
              std::string::npos)
        << out;
    const TServerIndexes found = ServerIndexes(uri_);
    EXPECT_EQ(found.names.size(), 18u);
    EXPECT_NE(found.lines.find("buildings.WALLS upper(\"WALLS\"::text) gin/gin_trgm_ops\n"),
              std::string::npos)
        << found.lines;
    // Writing the city again replaces its schema, indexes and all.
    std::tie(status, out) = RunTavra(folder, {"demo", uri_, "--objects", "40"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(ServerIndexes(uri_).lines, "");
}

}  // namespace
}  // namespace tavra
