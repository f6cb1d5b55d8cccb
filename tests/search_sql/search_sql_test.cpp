// The engine's SQL, byte for byte, and what it finds in a real SQLite project through the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/errors.h"
#include "search/batch_search.h"
#include "tests/search_sql/city_fixture.h"

namespace ts::test {
namespace {

constexpr std::uint16_t CI = loCaseInsensitive, PV = loPartialValue, CR = loCastRequired;

enum class TBackend { File, Server };

// Every case on a project file and on a server database (TS_PG_URI, skipped without one).
class SearchSql : public testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        if (GetParam() == TBackend::File) return CityFixture::UseFile();
        if (tavra::test::TestServerBase().empty()) GTEST_SKIP() << tavra::test::kNoTestServer;
        CityFixture::UseServer(tavra::test::TestServerBase());
    }
    void TearDown() override { CityFixture::UseFile(); }
};

std::string Explain(CityFixture& city, const std::string& templateName,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    TBatchSearch search(city.App(), city.Data(), templateName);
    for (const auto& [field, value] : values) search.SetValue(field, value);
    std::string s;
    for (const TTableQuery& q : search.Explain())
        s += q.LayerId + " " + q.TableId + " [" + q.FieldList + "] " + q.Condition + "\n";
    return s;
}

struct OneFieldCase {
    const char* name;
    const char* item;  // the template's one field, as AddTemplate takes it
    const char* field;
    std::uint16_t options;
    std::uint8_t mode;
    const char* value;
    const char* condition;
    const char* found;
};

TEST_P(SearchSql, OneFieldConditionsAreExactAndFindWhatTheySay) {
    // Found objects are listed as the window lists them: by the first searchable column, in the
    // Russian locale's order (punctuation, digits, Cyrillic, then Latin).
    const OneFieldCase cases[] = {
        {"exact with apostrophe", "Название", "NAME", 0, 0, "O'Brien house",
         R"(((t."NAME"='O''Brien house')))", "B4"},
        {"word start, any case", "Название", "NAME", CI | PV, 1, "лен", nullptr, "B2|B1"},
        {"percent is literal", "Название", "NAME", PV, 0, "50%",
         R"(((t."NAME" LIKE '%50^%%' ESCAPE '^')))", "B5"},
        {"underscore is literal", "Название", "NAME", PV, 0, "O_Brien",
         R"(((t."NAME" LIKE '%O^_Brien%' ESCAPE '^')))", ""},
        {"typed empty marker finds NULL", "Название", "NAME", CI | PV, 0, "< пусто >",
         R"(((t."NAME" IS NULL)))", "B6"},
        {"lookup name searches all its codes", "Улица@lookup", "STREET", CI | PV, 1,
         "УЛИЦА ленина", R"(((t."STREET"='1') OR (t."STREET"='3')))", "B1|B2|B6"},
        {"number cast to text", "Этажей", "FLOORS", PV | CR, 2, "1",
         R"(((CAST(t."FLOORS" AS VARCHAR(30)) LIKE '1%')))", "B1|B4|B2"},
        {"Cyrillic upper-cased in the database", "Примечание", "NOTE", CI, 0, "кирпичный",
         R"(((UPPER(t."NOTE")='КИРПИЧНЫЙ')))", "B1"},
        {"LIKE keeps case without the option", "Примечание", "NOTE", PV, 0, "кирпич",
         R"(((t."NOTE" LIKE '%кирпич%')))", "B1"},
        {"and finds both cases with it", "Примечание", "NOTE", CI | PV, 0, "кирпич",
         R"(((UPPER(t."NOTE") LIKE '%КИРПИЧ%')))", "B3|B1"},
        {"blank value adds no condition", "Название", "NAME", 0, 0, "   ", "", "B6|B5|B2|B3|B1|B4"},
    };
    for (const auto& c : cases) {
        CityFixture city;
        TSearchTemplate& t = city.AddTemplate("T", {c.item});
        city.AddUsage(t, "BLD", {{t.Items(0).Name, "B_MAIN", c.field, c.options, c.mode}});
        const std::vector<std::pair<std::string, std::string>> values{{t.Items(0).Name, c.value}};
        if (c.condition) {
            EXPECT_EQ(Explain(city, "T", values),
                      "BLD B_MAIN [ID , t.\"" + std::string(c.field) + "\"] " + c.condition + "\n")
                << c.name;
        }
        EXPECT_EQ(CityFixture::Ids(city.Search("T", values)), c.found) << c.name;
    }
}

// Items in an order that puts the kind 1 table's links first.
struct AddressTemplate : CityFixture {
    AddressTemplate() {
        TSearchTemplate& t = AddTemplate("Адрес", {"Дом", "Корпус", "Название", "Стены"});
        AddUsage(t, "BLD",
                 {{"Дом", "B_ADDR", "HOUSE"},
                  {"Корпус", "B_ADDR", "BLOCK"},
                  {"Название", "B_MAIN", "NAME", CI | PV, 1},
                  {"Стены", "B_TECH", "WALLS"}});
    }
};

TEST_P(SearchSql, KindZeroGoesFirstAndEachTableGetsOneQuery) {
    AddressTemplate city;
    EXPECT_EQ(Explain(city, "Адрес", {{"Дом", "7"}}),
              "BLD B_MAIN [ID , t.\"NAME\"] \n"
              "BLD B_ADDR [ID , t.\"HOUSE\", t.\"BLOCK\"] ((t.\"HOUSE\"='7'))\n"
              "BLD B_TECH [ID , t.\"WALLS\"] \n");
}

// A link whose stored field name differs from the field's only in letter case serves the field
// for its condition as well as for its column; an exactly named link wins over it.
TEST_P(SearchSql, AFieldIsSearchedThroughTheLinkItIsShownFrom) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Адрес", {"Дом", "Название"});
    TTemplateUsage& usage =
        city.AddUsage(t, "BLD", {{"Дом", "B_ADDR", "HOUSE"}, {"Название", "B_MAIN", "NAME"}});
    usage.FindLinkByName("Дом")->ItemName = "дом";
    EXPECT_EQ(Explain(city, "Адрес", {{"Дом", "7"}}),
              "BLD B_MAIN [ID , t.\"NAME\"] \n"
              "BLD B_ADDR [ID , t.\"HOUSE\"] ((t.\"HOUSE\"='7'))\n");
    EXPECT_EQ(CityFixture::Ids(city.Search("Адрес", {{"Дом", "7"}})), "B2");

    // With a link of the exact name too, that one serves the field, and the other none.
    auto exact = std::make_unique<TTemplateFieldLink>();
    exact->ItemName = "Дом";
    exact->LinkTable = "B_ADDR";
    exact->LinkField = "BLOCK";
    usage.Add(std::move(exact));
    EXPECT_EQ(Explain(city, "Адрес", {{"Дом", "к1"}}),
              "BLD B_MAIN [ID , t.\"NAME\"] \n"
              "BLD B_ADDR [ID , t.\"BLOCK\"] ((t.\"BLOCK\"='к1'))\n");
}

TEST_P(SearchSql, TablesCombineByObject) {
    AddressTemplate city;
    // Later tables without values only fill in cells; a missing row leaves "< нет данных >".
    const auto byName = city.Search("Адрес", {{"Название", "лен"}});
    EXPECT_EQ(CityFixture::Ids(byName), "B1|B2");
    // B1's NULL block does not replace the "< нет данных >" of the first table's row.
    EXPECT_EQ(byName.Row(0), (TRow{"1", "< нет данных >", "улица Ленина, 1", "кирпич"}));
    EXPECT_EQ(byName.Row(1)[3], "< нет данных >");
    EXPECT_TRUE(byName.Row(1)[1] == "к1" || byName.Row(1)[1] == "к2");
    // A later table with values narrows the objects to those it found.
    EXPECT_EQ(CityFixture::Ids(city.Search("Адрес", {{"Название", "лен"}, {"Дом", "7"}})), "B2");
    // No values: every row of the kind 0 table, not the objects without one.
    EXPECT_EQ(city.Search("Адрес", {}).Count(), 6);
}

// A first table without values gives candidates that later tables with values narrow; the later
// tables are read before the candidates' rows are built, which must not change what is found.
TEST_P(SearchSql, LaterTablesWithValuesNarrowTheCandidatesOfAFirstTableWithout) {
    AddressTemplate city;
    city.Exec("INSERT INTO b_tech VALUES ('B7', 'кирпич'), ('B9', 'кирпич'), ('B4', 'камень');");
    // B_ADDR first, without values: every object of the layer is a candidate.
    TSearchTemplate& layer = city.AddTemplate("Стены", {"Дом", "Стены"});
    city.AddUsage(layer, "BLD", {{"Дом", "B_ADDR", "HOUSE"}, {"Стены", "B_TECH", "WALLS"}});
    const struct {
        const char* templateName;
        std::vector<std::pair<std::string, std::string>> values;
        const char* rows;
    } cases[] = {
        {"Адрес", {{"Дом", "3"}, {"Стены", "дерево"}}, "B3:3,< нет данных >,проспект Мира, 3,дерево"},
        {"Адрес", {{"Дом", "1"}, {"Стены", "дерево"}}, ""},
        // B7 has rows in both narrowing tables but none in the first.
        {"Адрес", {{"Дом", "99"}, {"Стены", "кирпич"}}, ""},
        {"Адрес", {{"Стены", "кирпич"}}, "B1:1,< нет данных >,улица Ленина, 1,кирпич"},
        // B9 is no object of the layer; B4 has no row in the first table.
        {"Стены", {{"Стены", "кирпич"}}, "B1:1,кирпич|B7:99,кирпич"},
        {"Стены", {{"Стены", "камень"}}, "B4:< нет данных >,камень"},
        {"Стены", {{"Стены", "нет таких"}}, ""},
    };
    for (const auto& c : cases) {
        const auto found = city.Search(c.templateName, c.values);
        EXPECT_EQ(CityFixture::Rows(found), c.rows) << c.templateName << " " << c.values.size();
        TBatchSearch count(city.App(), city.Data(), c.templateName);
        for (const auto& [field, value] : c.values) count.SetValue(field, value);
        EXPECT_EQ(count.Count(), found.Count()) << c.templateName << " " << c.values.size();
    }
    // Several rows of one object in a narrowing table: one of them supplies the cells.
    const std::string b2 = CityFixture::Rows(city.Search("Адрес", {{"Дом", "7"}}));
    EXPECT_TRUE(b2 == "B2:7,к1,Ленинградская улица, 7,< нет данных >" ||
                b2 == "B2:7,к2,Ленинградская улица, 7,< нет данных >")
        << b2;

    // A candidate that the narrowing tables drop never has its row built: its lookup table,
    // missing here, is not needed.
    TSearchTemplate& streets = city.AddTemplate("Улицы", {"Дом", "-Улица@lookup"});
    streets.Items(1).LookupTable = "nope";
    city.AddUsage(streets, "BLD", {{"Дом", "B_ADDR", "HOUSE"}, {"Улица", "B_MAIN", "STREET"}});
    EXPECT_EQ(city.Search("Улицы", {{"Дом", "99"}}).Count(), 0);
    EXPECT_THROW(city.Search("Улицы", {{"Дом", "7"}}), EError);
}

TEST_P(SearchSql, AFirstTableOfAnotherKindWithoutValuesListsTheLayersObjects) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Дома", {"Дом", "-Корпус"});
    city.AddUsage(t, "BLD", {{"Дом", "B_ADDR", "HOUSE"}, {"Корпус", "B_ADDR", "BLOCK"}});
    const auto all = city.Search("Дома", {});
    // B2's two rows give one object; B4 and B6 have no row; B7 has no row in the main table.
    EXPECT_EQ(CityFixture::Rows(all).find("B7:99,< нет данных >") != std::string::npos, true);
    EXPECT_EQ(all.Count(), 7);
    EXPECT_EQ(all.Row(all.IndexOf("B4")), (TRow{"< нет данных >", "< нет данных >"}));
    // With a value the same table decides alone.
    EXPECT_EQ(CityFixture::Ids(city.Search("Дома", {{"Дом", "7"}})), "B2");
}

TEST_P(SearchSql, SeveralUsagesMergeWithoutDuplicatesKeepingTheFirstRow) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Объекты", {"Название", "-Откуда"});
    city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME", CI | PV, 1}, {"Откуда", "B_MAIN", "ID"}});
    city.AddUsage(t, "PRC", {{"Название", "P_MAIN", "NAME", CI | PV, 1}});
    city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME", CI | PV, 1}, {"Откуда", "B_MAIN", "NOTE"}});
    const auto found = city.Search("Объекты", {{"Название", "лен"}});
    EXPECT_EQ(CityFixture::Ids(found), "B2|B1|P1");  // sorted by Название
    EXPECT_EQ(found.Row(found.IndexOf("B1"))[1], "B1");
    EXPECT_EQ(found.Row(found.IndexOf("P1"))[1], "< нет данных >");
}

// A result row holds texts only for the fields some usage binds: a template of thousands of
// fields shows the same rows, and its unbound fields read "< нет данных >" without being stored.
TEST_P(SearchSql, FieldsBoundByNoUsageAreNotStoredInTheRows) {
    CityFixture city;
    std::vector<std::string> items;
    for (int i = 0; i < 3000; ++i) items.push_back("-Поле " + std::to_string(i));
    items[5] = "Название";
    items[1200] = "-Улица";
    items[2500] = "-Дом";
    TSearchTemplate& t = city.AddTemplate("Широкий", items);
    // The usages bind different fields, so that their rows are laid out differently.
    city.AddUsage(t, "PRC", {{"Улица", "P_MAIN", "STREET"}, {"Название", "P_MAIN", "NAME", CI | PV, 1}});
    city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME", CI | PV, 1}, {"Дом", "B_ADDR", "HOUSE"}});
    const auto found = city.Search("Широкий", {{"Название", "лен"}});
    ASSERT_EQ(CityFixture::Ids(found), "B2|B1|P1");  // by Название

    std::vector<std::uint32_t> stored = found.StoredColumns();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::uint32_t>{5, 1200, 2500}));
    const std::map<std::string, std::map<std::size_t, std::string>> expected{
        {"B1", {{5, "улица Ленина, 1"}, {2500, "1"}}},
        {"B2", {{5, "Ленинградская улица, 7"}, {2500, "7"}}},
        {"P1", {{5, "Участок у Ленина"}, {1200, "1"}}}};
    for (int i = 0; i < found.Count(); ++i) {
        const TRowView row = found.Row(i);
        ASSERT_EQ(row.size(), 3000u);
        std::map<std::size_t, std::string> shown;
        for (std::size_t j = 0; j < row.size(); ++j)
            if (row[j] != "< нет данных >") shown.emplace(j, row[j]);
        EXPECT_EQ(shown, expected.at(std::string(found.ObjectId(i)))) << found.ObjectId(i);
    }
}

TEST_P(SearchSql, AUsageBindingNoTableFindsNothingWithoutError) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Пусто", {"Название"});
    city.AddUsage(t, "BLD", {});
    EXPECT_EQ(city.Search("Пусто", {{"Название", "x"}}).Count(), 0);
}

// Counting skips the display texts and the sort, so it must still see every rule that decides
// which objects are found: repeated rows, narrowing tables, layer listing, several usages.
TEST_P(SearchSql, CountingFindsAsManyObjectsAsTheListShows) {
    AddressTemplate city;
    TSearchTemplate& houses = city.AddTemplate("Дома", {"Дом", "-Корпус"});
    city.AddUsage(houses, "BLD", {{"Дом", "B_ADDR", "HOUSE"}, {"Корпус", "B_ADDR", "BLOCK"}});
    TSearchTemplate& objects = city.AddTemplate("Объекты", {"Название"});
    city.AddUsage(objects, "BLD", {{"Название", "B_MAIN", "NAME", CI | PV, 1}});
    city.AddUsage(objects, "PRC", {{"Название", "P_MAIN", "NAME", CI | PV, 1}});
    city.AddUsage(objects, "BLD", {{"Название", "B_MAIN", "NAME", CI | PV, 1}});
    const struct {
        const char* templateName;
        std::vector<std::pair<std::string, std::string>> values;
        int found;
    } cases[] = {
        {"Адрес", {}, 6},
        {"Адрес", {{"Название", "лен"}}, 2},
        {"Адрес", {{"Название", "лен"}, {"Дом", "7"}}, 1},
        {"Адрес", {{"Стены", "нет таких"}}, 0},
        {"Дома", {}, 7},
        {"Дома", {{"Дом", "7"}}, 1},
        {"Объекты", {{"Название", "лен"}}, 3},
    };
    for (const auto& c : cases) {
        TBatchSearch search(city.App(), city.Data(), c.templateName);
        for (const auto& [field, value] : c.values) search.SetValue(field, value);
        EXPECT_EQ(search.Count(), c.found) << c.templateName << " " << c.values.size();
        EXPECT_EQ(city.Search(c.templateName, c.values).Count(), c.found) << c.templateName;
    }
}

TEST_P(SearchSql, ErrorTextsNameTheTemplateFieldAndLayer) {
    struct Case {
        const char* name;
        const char* table;
        const char* field;
        bool noMap;
        const char* text;
    } cases[] = {
        {"missing semantic table", "NOPE", "NAME", false,
         "Не найдена семантическая таблица.\n\rШаблон: Дома\n\rПоле: Улица\r\nШаблон: Дома\r\n"
         "Для слоя: [Город] Здания"},
        {"missing column", "B_MAIN", "NOCOL", false, nullptr},
        {"layer the database lacks", "NOPE", "NAME", true,
         "Не найдена семантическая таблица.\n\rШаблон: Дома\n\rПоле: Улица\r\nШаблон: Дома\r\n"
         "Для слоя: [не задан]"},
    };
    for (const auto& c : cases) {
        CityFixture city;
        TSearchTemplate& t = city.AddTemplate("Дома", {"Улица"});
        city.AddUsage(t, c.noMap ? "ZZZ" : "BLD", {{"Улица", c.table, c.field}});
        if (c.noMap) city.Session().SetActiveMap("");
        try {
            city.Search("Дома", {{"Улица", "x"}});
            ADD_FAILURE() << c.name;
        } catch (const EError& e) {
            const std::string text = e.what();
            if (c.text) {
                EXPECT_EQ(text, c.text) << c.name;
            } else {
                const std::string tail = "\r\nПоле шаблона: Улица\r\nШаблон: Дома\r\nДля слоя: [Город] Здания";
                ASSERT_GT(text.size(), tail.size()) << c.name;
                EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.name;
                EXPECT_NE(text.find("NOCOL"), std::string::npos) << c.name;
            }
        }
    }
}

TEST_P(SearchSql, AMissingLookupTableIsNamed) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Дома", {"Улица@lookup"});
    t.Items(0).LookupTable = "nope";
    city.AddUsage(t, "BLD", {{"Улица", "B_MAIN", "STREET"}});
    try {
        city.Search("Дома", {});
        FAIL();
    } catch (const EError& e) {
        EXPECT_STREQ(e.what(), "Не найден справочник: nope");
    }
}

TEST_P(SearchSql, ALookupTableIsReadOnlyWhenARowShowsItsField) {
    // The shown-only field's lookup table is missing: only a row that shows the field needs it.
    struct Case {
        const char* name;
        const char* table;  // where the lookup field is bound
        const char* field;
        const char* value;  // for Название
        const char* rows;   // nullptr: the missing table is reported
    } cases[] = {
        {"first table, nothing found", "B_MAIN", "STREET", "нет такого", ""},
        {"first table, a row found", "B_MAIN", "STREET", "O'Brien house", nullptr},
        {"later table without a row for the object", "B_ADDR", "HOUSE", "O'Brien house",
         "B4:O'Brien house,< нет данных >"},
        {"later table with a row for the object", "B_ADDR", "HOUSE", "проспект Мира, 3", nullptr},
    };
    for (const Case& c : cases) {
        CityFixture city;
        TSearchTemplate& t = city.AddTemplate("Дома", {"Название", "-Улица@lookup"});
        t.Items(1).LookupTable = "nope";
        city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME"}, {"Улица", c.table, c.field}});
        try {
            const auto found = city.Search("Дома", {{"Название", c.value}});
            ASSERT_NE(c.rows, nullptr) << c.name;
            EXPECT_EQ(CityFixture::Rows(found), c.rows) << c.name;
        } catch (const EError& e) {
            EXPECT_EQ(c.rows, nullptr) << c.name;
            EXPECT_STREQ(e.what(), "Не найден справочник: nope") << c.name;
        }
        // Counting fails exactly where listing does.
        TBatchSearch count(city.App(), city.Data(), "Дома");
        count.SetValue("Название", c.value);
        if (c.rows)
            EXPECT_EQ(count.Count(), c.rows[0] ? 1 : 0) << c.name;
        else
            EXPECT_THROW(count.Count(), EError) << c.name;
    }
}

TEST_P(SearchSql, ALaterTablesEmptyOrNoDataTextNeverReplacesACell) {
    // B2 gets three rows in b_addr: one with values, one whose stored texts read "< нет данных >"
    // and "< пусто >" (and whose code's name does), one of NULLs. In any order the values stay.
    const char* rows[] = {"('B2', '7', 'к1', 1)", "('B2', '< нет данных >', '< пусто >', 70)",
                          "('B2', NULL, NULL, NULL)"};
    CityFixture city;
    city.Exec("ALTER TABLE b_addr ADD COLUMN \"CODE\" INTEGER;"
              "INSERT INTO streets VALUES (70, '< нет данных >');");
    TSearchTemplate& t = city.AddTemplate("Адрес", {"Название", "-Дом", "-Корпус", "-Улица@lookup"});
    city.AddUsage(t, "BLD",
                  {{"Название", "B_MAIN", "NAME", CI | PV, 1},
                   {"Дом", "B_ADDR", "HOUSE"},
                   {"Корпус", "B_ADDR", "BLOCK"},
                   {"Улица", "B_ADDR", "CODE"}});
    int order[] = {0, 1, 2};
    do {
        std::string sql = "DELETE FROM b_addr WHERE ID = 'B2'; INSERT INTO b_addr VALUES ";
        for (int i = 0; i < 3; ++i) sql += std::string(i ? ", " : "") + rows[order[i]];
        city.Exec(sql);
        EXPECT_EQ(CityFixture::Rows(city.Search("Адрес", {{"Название", "ленинградская"}})),
                  "B2:Ленинградская улица, 7,7,к1,улица Ленина")
            << sql;
    } while (std::next_permutation(std::begin(order), std::end(order)));
}

TEST_P(SearchSql, AColumnNameWithADoubleQuoteIsQuotedAsSqlQuotesIt) {
    CityFixture city;
    city.Exec("ALTER TABLE b_main ADD COLUMN \"SAY \"\"HI\"\"\" TEXT;"
              "UPDATE b_main SET \"SAY \"\"HI\"\"\" = 'привет' WHERE ID = 'B3';");
    TSearchTemplate& t = city.AddTemplate("Фразы", {"Фраза"});
    city.AddUsage(t, "BLD", {{"Фраза", "B_MAIN", "SAY \"HI\""}});
    EXPECT_EQ(Explain(city, "Фразы", {{"Фраза", "привет"}}),
              R"(BLD B_MAIN [ID , t."SAY ""HI"""] ((t."SAY ""HI"""='привет')))" "\n");
    EXPECT_EQ(CityFixture::Rows(city.Search("Фразы", {{"Фраза", "привет"}})), "B3:привет");
}

TEST_P(SearchSql, LookupCodesShowTheirNamesOrThemselves) {
    CityFixture city;
    TSearchTemplate& t = city.AddTemplate("Улицы", {"Название", "-Улица@lookup"});
    city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME"}, {"Улица", "B_MAIN", "STREET"}});
    const auto all = city.Search("Улицы", {});
    EXPECT_EQ(all.Row(all.IndexOf("B2"))[1], "улица Ленина");
    EXPECT_EQ(all.Row(all.IndexOf("B4"))[1], "[ 9 ]");
    EXPECT_EQ(all.Row(all.IndexOf("B5"))[1], "< пусто >");
}

TEST_P(SearchSql, HostileValuesGiveACorrectSearchOrAClearErrorAndNeverASecondStatement) {
    const std::string hostile[] = {
        "'", "''", "%", "_", "^", "--", ";", "\"", "\\", "%_^'",
        "x'; DROP TABLE b_main; --", "1' OR '1'='1", "') OR ('1'='1",
        std::string("a\0b", 3), std::string(10000, 'z'), "я\xff\xfeя", "\xd0",
    };
    const std::pair<std::uint16_t, std::uint8_t> options[] = {
        {0, 0}, {CI, 0}, {PV, 0}, {CI | PV, 1}, {CI | PV, 2}, {PV | CR, 2}};
    // A server stores only valid UTF-8; the other values are still searched for.
    const auto storable = [this](const std::string& v) {
        if (GetParam() == TBackend::File) return true;
        for (std::size_t i = 0; i < v.size();) {
            const auto c = static_cast<unsigned char>(v[i]);
            const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3
                                                : (c >> 3) == 30 ? 4 : 0;
            if (n == 0 || i + n > v.size()) return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(v[i + k]) >> 6) != 2) return false;
            i += n;
        }
        return true;
    };
    CityFixture city;
    long stored = 0;
    for (const std::string& v : hostile) {
        if (!storable(v)) continue;
        ++stored;
        city.Exec("INSERT INTO b_main(\"ID\", \"NAME\") VALUES ('X', " +
                  [&] {
                      std::string lit = "'";
                      for (char ch : v) {
                          if (ch == '\0') return std::string("NULL");
                          lit += ch == '\'' ? std::string("''") : std::string(1, ch);
                      }
                      return lit + "'";
                  }() + ")");
    }
    int template_ = 0;
    for (const auto& [opt, mode] : options) {
        const std::string name = "T" + std::to_string(template_++);
        TSearchTemplate& t = city.AddTemplate(name, {"Название"});
        city.AddUsage(t, "BLD", {{"Название", "B_MAIN", "NAME", opt, mode}});
        for (const std::string& v : hostile) {
            try {
                const auto found = city.Search(name, {{"Название", v}});
                // Text that the stored row holds exactly must find that row.
                if (opt == 0 && v.find('\0') == std::string::npos && storable(v)) {
                    EXPECT_GE(found.IndexOf("X"), 0) << name << " value " << v.substr(0, 40);
                }
            } catch (const EError& e) {
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
    }
    // Nothing was dropped or changed.
    auto cursor = city.Session().ActiveDb()->Tables()->Item("b_main")->Select("count(*)", "", {});
    EXPECT_EQ(cursor->Value(0).AsInt(), 6 + stored);
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchSql, testing::Values(TBackend::File, TBackend::Server),
                         [](const testing::TestParamInfo<TBackend>& param) {
                             return param.param == TBackend::File ? "File" : "Server";
                         });

}  // namespace
}  // namespace ts::test
