/*
 * Tests a generated demo project database: layer and semantic-table structure, lookup tables,
 * attribute value types, the stored search-template data, object geometry, and whether writing
 * gives the same result every time. The fixture writes one project with kBuildings buildings into
 * a temporary folder once for the whole suite. Each test then opens its own database handle on
 * that shared file. The last test writes its own files, so it can compare two writes made under
 * different number locales.
 */
#include "host/project/demo_project.h"

#include <gtest/gtest.h>

#include <clocale>

#include <filesystem>
#include <map>
#include <set>

#include "host/project/host_session.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "tests/host/project_fixture.h"

namespace tavra {
namespace {

using test::FileBytes;
using test::TTempFolder;

// Used both as the count passed to WriteDemoProject and as the exact number of BUILDINGS objects
// and FLOORS numbers the tests expect.
constexpr int kBuildings = 203;  // a partly filled last block

class DemoProject : public testing::Test {
protected:
    // Runs once before the suite's tests, so every DemoProject test reads the same file; folder_
    // owns the temporary folder until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        folder_ = new TTempFolder;
        WriteDemoProject(Path(), kBuildings);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Path() { return folder_->Path("demo.sqlite"); }

    // A fresh handle per test keeps one test's statement state from reaching the next, while the
    // file itself is written only once.
    void SetUp() override { project_ = TProjectDatabase::Open(Path()); }

    // Returns the first column of the first row, or -1 when the query yields no row, so a missing
    // result fails both EXPECT_GT(..., 0) and equality checks against real counts.
    std::int64_t Count(const std::string& sql) {
        auto s = project_->PrepareQuery(sql, {});
        return s.Step() ? s.Int(0) : -1;
    }

    static TTempFolder* folder_;
    std::unique_ptr<TProjectDatabase> project_;
};

TTempFolder* DemoProject::folder_ = nullptr;

TEST_F(DemoProject, EveryLayerWithTablesHasOneMainTableAndARowThereForEachObject) {
    std::set<std::string> layers, withoutTables;
    for (const auto& map : project_->Maps())
        for (const auto& layer : project_->MapLayers(map.Id)) {
            layers.insert(layer.Id);
            const auto tables = project_->LayerTables(layer.Id);
            // A layer with no semantic tables must still own at least one object, so it is tested
            // for content, not skipped.
            if (tables.empty()) {
                withoutTables.insert(layer.Id);
                EXPECT_GT(
                    Count("SELECT count(*) FROM tavra_objects WHERE layer_id = '" + layer.Id + "'"),
                    0)
                    << layer.Id;
                continue;
            }
            int main = 0;
            for (const auto& table : tables) {
                // Kind 0 marks a layer's main table; the count must end at exactly 1 per layer.
                main += table.Kind == 0;
                const auto fields = project_->TableFields(table.TableName);
                ASSERT_FALSE(fields.empty()) << table.TableName;
                // The first field must be ID, because the queries below join table rows to
                // tavra_objects.id through it.
                EXPECT_EQ(fields[0].Name, "ID") << table.TableName;
                // Every semantic row belongs to an object of the table's own layer.
                EXPECT_EQ(Count("SELECT count(*) FROM \"" + table.TableName +
                                "\" t WHERE NOT EXISTS (SELECT 1 FROM tavra_objects o WHERE "
                                "o.id = t.ID AND o.layer_id = '" +
                                layer.Id + "')"),
                          0)
                    << table.TableName;
                // The main table holds exactly one row per object of its layer, e.g. 203 rows for
                // BUILDINGS when kBuildings is 203.
                if (table.Kind == 0) {
                    EXPECT_EQ(Count("SELECT count(*) FROM \"" + table.TableName + "\""),
                              Count("SELECT count(*) FROM tavra_objects WHERE layer_id = '" +
                                    layer.Id + "'"))
                        << table.TableName;
                }
            }
            EXPECT_EQ(main, 1) << layer.Id;
            // WATER is the only layer allowed to have just its main table; every other layer with
            // tables needs at least one more.
            if (layer.Id != "WATER") {
                EXPECT_GE(tables.size(), 2u) << layer.Id;
            }
        }
    EXPECT_EQ(layers,
              (std::set<std::string>{"BUILDINGS", "ROADS", "PARCELS", "GREENERY", "WATER"}));
    // The administration dialogs need a layer that offers no semantic tables.
    EXPECT_EQ(withoutTables, (std::set<std::string>{"GREENERY"}));
    EXPECT_EQ(project_->FindMap("CITY")->Caption, "Город");
    EXPECT_EQ(Count("SELECT count(*) FROM tavra_objects WHERE layer_id = 'BUILDINGS'"), kBuildings);
}

TEST_F(DemoProject, LookupTablesHaveDuplicateNamesAndRowsWithoutCodes) {
    EXPECT_GE(Count("SELECT count(*) FROM streets"), 300);
    // Counts street names that carry more than one distinct non-null code, i.e. names that cannot
    // identify a street alone.
    EXPECT_GT(Count("SELECT count(*) FROM (SELECT name FROM streets WHERE code IS NOT NULL "
                    "GROUP BY name HAVING count(DISTINCT code) > 1)"),
              0);
    EXPECT_GT(Count("SELECT count(*) FROM streets WHERE code IS NULL"), 0);
    // A single name is expected on exactly three rows.
    EXPECT_EQ(Count("SELECT count(*) FROM streets WHERE name = 'улица Ленина'"), 3);
    for (const char* kind : {"улица", "проспект", "переулок"})
        EXPECT_GT(Count(std::string("SELECT count(*) FROM streets WHERE kind = '") + kind + "'"),
                  10)
            << kind;
    EXPECT_GT(Count("SELECT count(*) FROM (SELECT type_name FROM building_types "
                    "GROUP BY type_name HAVING count(*) > 1)"),
              0);
    // Exactly one building type has no code.
    EXPECT_EQ(Count("SELECT count(*) FROM building_types WHERE type_code IS NULL"), 1);
}

TEST_F(DemoProject, AttributesMixCyrillicNumbersDatesAndNulls) {
    // Goes through a host session rather than project_, so values arrive typed through the
    // semantic-table layer; the session keeps its settings in a separate file in the same folder.
    auto session = THostSession::Create({"tester", folder_->Path("settings.sqlite")});
    session->OpenProject(Path());
    auto table = session->ActiveDb()->SemTable("BLD_MAIN")->Table();
    int dates = 0, nulls = 0, numbers = 0;
    for (auto c = table->Select("t.\"BUILT\", t.\"FLOORS\", t.\"WALLS\"", "", {}); !c->Eof();
         c->Next()) {
        dates += c->Value(0).Type() == ts::varDate;
        // Nulls are summed over BUILT and WALLS together, so one null in either column passes.
        nulls += c->Value(0).IsNull() + c->Value(2).IsNull();
        numbers += c->Value(1).Type() == ts::varInt64;
    }
    // With 203 buildings, integer division gives 101, so at least 102 BUILT values must be dates.
    EXPECT_GT(dates, kBuildings / 2);
    EXPECT_GT(nulls, 0);
    // Every FLOORS value must be a 64-bit integer, which also means none are null.
    EXPECT_EQ(numbers, kBuildings);

    // A column of a type the editors do not offer (60, binary), with bytes in some rows.
    const auto tech = project_->TableFields("building_tech");
    ASSERT_FALSE(tech.empty());
    EXPECT_EQ(tech.back().Name, "PHOTO");
    EXPECT_EQ(tech.back().DataType, 60);
    int photos = 0;
    for (auto c = session->ActiveDb()->SemTable("BLD_TECH")->Table()->Select("t.\"PHOTO\"", "", {});
         !c->Eof(); c->Next())
        photos += c->Value(0).Type() == ts::varByteArray;
    EXPECT_GT(photos, 0);

    // The walls are written in two letter cases; a case-insensitive word-start search finds both.
    std::set<std::string> walls;
    // The two LIKE patterns match a value that starts with the word, or that contains it right
    // after a space.
    for (auto c = table->Select("t.\"WALLS\"",
                                "(UPPER(t.\"WALLS\") LIKE 'КИРП%' OR "
                                "UPPER(t.\"WALLS\") LIKE '% КИРП%')",
                                {});
         !c->Eof(); c->Next())
        walls.insert(c->Text(0));
    EXPECT_EQ(walls, (std::set<std::string>{"кирпич", "кирпич силикатный", "КИРПИЧ"}));
}

TEST_F(DemoProject, SearchDataLoadsWithThreeTemplatesBoundToWhatTheProjectHas) {
    // The search data is stored as a named stream inside the project database.
    const auto bytes = project_->ReadStream(ts::kSearchDataStreamName);
    ASSERT_TRUE(bytes.has_value());
    ts::TMemoryStream stream(*bytes);
    ts::TTemplateSearchData data;
    const auto report = data.LoadFromStreamReporting(stream);
    ASSERT_TRUE(report.Ok) << report.Error;
    // The reader must stop exactly at the end of the bytes; a shorter position would mean unread
    // trailing data.
    EXPECT_EQ(report.Position, static_cast<std::int64_t>(bytes->size()));
    ASSERT_EQ(data.Templates.Count(), 3);
    EXPECT_TRUE(data.AdminOnly);

    bool wordStart = false;
    std::map<std::string, std::set<std::string>> layersOfTemplate;
    for (int u = 0; u < data.Usages.Count(); ++u) {
        const auto& usage = data.Usages.Items(u);
        const auto* t = data.Templates.FindByName(usage.TemplateName);
        ASSERT_NE(t, nullptr) << usage.TemplateName;
        ASSERT_TRUE(project_->FindLayer(usage.LayerId).has_value()) << usage.LayerId;
        layersOfTemplate[usage.TemplateName].insert(usage.LayerId);
        for (int l = 0; l < usage.Count(); ++l) {
            const auto& link = usage.Items(l);
            // A link's item id must equal the id of the template item with the same name.
            EXPECT_EQ(link.ItemId, t->Items(t->IndexOfName(link.ItemName)).Id);
            const auto table = project_->FindSemTable(link.LinkTable);
            ASSERT_TRUE(table.has_value()) << link.LinkTable;
            // A link may only point into a semantic table of the same layer as its usage.
            EXPECT_EQ(table->LayerId, usage.LayerId) << link.LinkTable;
            bool found = false;
            for (const auto& f : project_->TableFields(table->TableName))
                found |= f.Name == link.LinkField;
            EXPECT_TRUE(found) << link.LinkTable << "." << link.LinkField;
            // Passes once any single link combines case-insensitive matching, partial values and
            // word-start mode.
            wordStart |= link.Has(ts::loCaseInsensitive) && link.Has(ts::loPartialValue) &&
                         link.PartialMode == ts::pmWordStart;
        }
    }
    EXPECT_TRUE(wordStart);
    EXPECT_EQ(layersOfTemplate["Объекты на улице"],
              (std::set<std::string>{"BUILDINGS", "PARCELS"}));

    // Each template item with a lookup must name a code field and a name field that exist in its
    // lookup table.
    int lookups = 0;
    for (int i = 0; i < data.Templates.Count(); ++i)
        for (int j = 0; j < data.Templates.Items(i).Count(); ++j) {
            const auto& item = data.Templates.Items(i).Items(j);
            if (!item.HasLookup()) continue;
            ++lookups;
            std::set<std::string> fields;
            for (const auto& f : project_->TableFields(item.LookupTable)) fields.insert(f.Name);
            EXPECT_TRUE(fields.count(item.LookupCodeField) && fields.count(item.LookupNameField))
                << item.LookupTable;
        }
    EXPECT_GE(lookups, 2);
}

TEST_F(DemoProject, BuildingsLieApartInsideTheirParcels) {
    struct TBox {
        double x1, y1, x2, y2;
    };
    // Reads the bounding box of every object on the given layer, with the layer bound as a
    // parameter.
    const auto boxes = [&](const char* layer) {
        std::vector<TBox> result;
        auto s =
            project_->PrepareQuery("SELECT x1, y1, x2, y2 FROM tavra_objects WHERE layer_id = ?",
                                   {ts::TVariant::Text(layer)});
        while (s.Step()) result.push_back({s.Float(0), s.Float(1), s.Float(2), s.Float(3)});
        return result;
    };
    const auto buildings = boxes("BUILDINGS"), parcels = boxes("PARCELS");
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        const TBox& b = buildings[i];
        EXPECT_LT(b.x1, b.x2);
        EXPECT_LT(b.y1, b.y2);
        for (std::size_t j = i + 1; j < buildings.size(); ++j) {
            const TBox& o = buildings[j];
            // Strict comparisons count only real overlap: boxes that just touch, such as b.x2 = 10
            // and o.x1 = 10, give 10 < 10 false and pass.
            EXPECT_FALSE(b.x1 < o.x2 && o.x1 < b.x2 && b.y1 < o.y2 && o.y1 < b.y2) << i << " " << j;
        }
        // Containment uses inclusive bounds, and a building inside two overlapping parcels would
        // fail as surely as one inside none.
        EXPECT_EQ(std::count_if(parcels.begin(), parcels.end(),
                                [&](const TBox& p) {
                                    return p.x1 <= b.x1 && b.x2 <= p.x2 && p.y1 <= b.y1 &&
                                           b.y2 <= p.y2;
                                }),
                  1)
            << i;
    }
}

TEST(DemoProjectWriting, TheSameCountGivesTheSameCityInAnyNumberLocaleAndReplacesTheFile) {
    TTempFolder folder;
    const std::string a = folder.Path("a.sqlite"), b = folder.Path("b.sqlite");
    // b starts as a file that is not a database, so the second write must replace an existing
    // file.
    test::WriteBytes(b, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'});
    WriteDemoProject(a, 40);
    // A window host has set the C library's number locale to the user's, which writes commas.
    const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr) << "ru_RU.UTF-8 is not installed";
    WriteDemoProject(b, 40);
    // Restored before any further checks, so the rest of this test and later tests run with the
    // original locale.
    std::setlocale(LC_NUMERIC, numbers.c_str());
    // Neither write may leave a file with the .part extension behind in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    auto pa = TProjectDatabase::Open(a), pb = TProjectDatabase::Open(b);
    for (const char* table : {"tavra_objects", "buildings", "building_addresses", "building_tech",
                              "streets", "parcel_owners", "road_repairs", "tavra_layers"}) {
        // Concatenates every column's text in rowid order, so a single value written with a comma
        // instead of a point makes the two dumps differ.
        const auto dump = [&](TProjectDatabase& p) {
            std::string all;
            auto s =
                p.PrepareQuery(std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid", {});
            while (s.Step())
                for (int i = 0; i < s.ColumnCount(); ++i) all += s.Text(i) + "\t";
            return all;
        };
        EXPECT_EQ(dump(*pa), dump(*pb)) << table;
    }
    EXPECT_EQ(pa->ReadStream(ts::kSearchDataStreamName), pb->ReadStream(ts::kSearchDataStreamName));
    // A building count of zero is rejected with an EError.
    EXPECT_THROW(WriteDemoProject(a, 0), ts::EError);
}

}  // namespace
}  // namespace tavra
