// The demo city written to a file and to a server database, searched through a host session on
// each: the same templates and values must find the same objects with the same texts. Skipped
// without the test cluster (TS_PG_URI).
#include <gtest/gtest.h>


#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <tuple>

#include "host/project/data_type_codes.h"
#include "host/project/demo_project.h"
#include "host/project/host_session.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "search/batch_search.h"
#include "search/results_text.h"
#include "tests/host/demo_search.h"
#include "tests/host/project_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

constexpr int kBuildings = 300;

using test::RunTavra;
using test::TOpenDemo;
using test::TSearchCase;

class ServerDemo : public test::TServerDatabaseTest {
protected:
    test::TTempFolder folder_;
};

TEST_F(ServerDemo, SearchesFindTheSameObjectsAsInTheFile) {
    const std::string file = folder_.Path("city.tavra");
    const TDemoSummary onFile = WriteDemoProject(file, kBuildings);
    const TDemoSummary onServer = WriteDemoProject(uri_, kBuildings);
    EXPECT_EQ(onServer.Buildings, onFile.Buildings);
    EXPECT_EQ(onServer.Roads, onFile.Roads);
    EXPECT_EQ(onServer.Streets, onFile.Streets);

    const TSearchCase cases[] = {
        {"Адрес здания", {{"Улица", "проспект Мира"}, {"Дом", "7"}}},
        {"Адрес здания", {{"Улица", "улица Ленина"}}},
        {"Адрес здания", {{"Дом", "2"}, {"Дом", "4а"}}},
        {"Адрес здания", {}},
        {"Здания по описанию", {{"Материал стен", "желез"}}},
        {"Здания по описанию", {{"Материал стен", "КИРП"}, {"Этажность", "1"}}},
        {"Здания по описанию", {{"Примечание", "ремонт"}, {"Состояние", "хор"}}},
        {"Здания по описанию", {{"Тип здания", "Жилой многоквартирный дом"}}},
        {"Здания по описанию", {{"Этажность", "9"}, {"Примечание", "< пусто >"}}},
        {"Здания по описанию", {}},
        {"Объекты на улице", {{"Улица", "улица Ленина"}}},
        {"Объекты на улице", {{"Улица", "проспект Мира"}, {"Номер", "1"}}},
        {"Объекты на улице", {{"Номер", "2"}}},
        {"Объекты на улице", {}},
    };
    TOpenDemo fileDemo(file, folder_.Path("file-settings.sqlite"));
    TOpenDemo serverDemo(uri_, folder_.Path("server-settings.sqlite"));
    int nonEmpty = 0;
    for (const TSearchCase& c : cases) {
        std::string label = c.templateName;
        for (const auto& [field, value] : c.values) label += std::string(" ") + field + "=" + value;
        SCOPED_TRACE(label);
        const std::string expected = fileDemo.Search(c);
        EXPECT_EQ(serverDemo.Search(c), expected);
        if (expected.rfind("0 / 0\n", 0) != 0) ++nonEmpty;
    }
    // The cases are worth comparing only if most of them find something.
    EXPECT_GE(nonEmpty, 10);

    // The host's own statements name the key column as add-ons do.
    ASSERT_TRUE(serverDemo.session->DeleteMapObject("BLD-0000007"));
    const TSearchCase seven = {"Адрес здания", {{"Улица", "проспект Мира"}, {"Дом", "7"}}};
    ASSERT_TRUE(fileDemo.session->DeleteMapObject("BLD-0000007"));
    EXPECT_EQ(serverDemo.Search(seven), fileDemo.Search(seven));
    TPgConnection check(uri_);
    auto rows = check.Prepare("SELECT count(*) FROM buildings WHERE id = 'BLD-0000007'");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Int(0), 0);
}

TEST_F(ServerDemo, ColumnsKeepTheTypeCodesOfTheFile) {
    const std::string file = folder_.Path("city.tavra");
    WriteDemoProject(file, 20);
    WriteDemoProject(uri_, 20);
    auto fileProject = TProjectDatabase::Open(file);
    auto serverProject = TProjectDatabase::Open(uri_);
    for (const char* table : {"buildings", "building_tech", "road_repairs", "roads"}) {
        SCOPED_TRACE(table);
        std::string fileCodes, serverCodes;
        for (const auto& f : fileProject->TableFields(table))
            fileCodes += f.Name + ":" + std::to_string(f.DataType) + " ";
        // The key column is id on a server (add-ons name it unquoted), ID in the file.
        for (const auto& f : serverProject->TableFields(table))
            serverCodes +=
                (f.Name == "id" ? "ID" : f.Name) + ":" + std::to_string(f.DataType) + " ";
        EXPECT_EQ(serverCodes, fileCodes);
    }
}

TEST_F(ServerDemo, ReplacesOnlyADemoDatabase) {
    EXPECT_TRUE(IsEmptyServerDatabase(uri_));  // not created yet
    WriteDemoProject(uri_, 20);
    EXPECT_FALSE(IsEmptyServerDatabase(uri_));
    EXPECT_TRUE(IsDemoProject(uri_));
    // A second run replaces the first in one go.
    EXPECT_EQ(WriteDemoProject(uri_, 30).Buildings, 30);
    EXPECT_EQ(TProjectDatabase::Open(uri_)->Maps().size(), 2u);
    TPgConnection(uri_).Exec("INSERT INTO tavra_maps(id, caption) VALUES ('MINE', 'Моя')");
    EXPECT_FALSE(IsDemoProject(uri_));

    database_->AdminExec("DROP DATABASE " + QuoteIdentifier(database_->Name()) + " WITH (FORCE)");
    TPgConnection::CreateDatabase(uri_)->Exec("CREATE TABLE notes(x TEXT)");
    EXPECT_FALSE(IsEmptyServerDatabase(uri_));
    EXPECT_FALSE(IsDemoProject(uri_));
}

TEST_F(ServerDemo, CommandLineWritesAndRefusesAsForAFile) {
    auto [status, out] = RunTavra(folder_, {"demo", uri_, "--objects", "50"});
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("Wrote " + uri_ + ": 50 buildings", 0), 0u) << out;
    std::tie(status, out) = RunTavra(folder_, {"demo", uri_, "--objects", "60"});
    EXPECT_EQ(status, 0) << out;
    const std::string file = folder_.Path("city.tavra");
    ASSERT_EQ(RunTavra(folder_, {"demo", file, "--objects", "60"}).first, 0);
    const std::vector<std::string> search = {"Адрес здания", "Улица=проспект Мира", "--count"};
    std::vector<std::string> onServer = {"search", uri_}, onFile = {"search", file};
    onServer.insert(onServer.end(), search.begin(), search.end());
    onFile.insert(onFile.end(), search.begin(), search.end());
    const auto fileCount = RunTavra(folder_, onFile);
    EXPECT_EQ(fileCount.first, 0);
    EXPECT_EQ(RunTavra(folder_, onServer), fileCount);

    // Someone's own table: kept unless --force.
    TPgConnection(uri_).Exec("INSERT INTO tavra_maps(id, caption) VALUES ('MINE', 'Моя')");
    std::tie(status, out) = RunTavra(folder_, {"demo", uri_, "--objects", "10"});
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("holds tables and is not a demo project; nothing was written"),
              std::string::npos)
        << out;
    EXPECT_EQ(TProjectDatabase::Open(uri_)->Maps().size(), 3u);
    std::tie(status, out) = RunTavra(folder_, {"demo", uri_, "--objects", "10", "--force"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(TProjectDatabase::Open(uri_)->Maps().size(), 2u);
}

}  // namespace
}  // namespace tavra
