// tavra copy: the demo city copied between files and a server searches alike everywhere, keeps
// its search data byte for byte, and never replaces someone's project unasked. The server
// cases skip without the test cluster (TS_PG_URI).
#include "host/project/project_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "host/project/demo_project.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "tests/host/demo_search.h"
#include "tests/host/project_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

using test::RunTavra;
using test::TOpenDemo;
using test::TSearchCase;

constexpr int kBuildings = 150;

const TSearchCase kCases[] = {
    {"Адрес здания", {{"Улица", "улица Ленина"}}},
    {"Адрес здания", {{"Дом", "2"}, {"Дом", "4а"}}},
    {"Здания по описанию", {{"Материал стен", "КИРП"}, {"Этажность", "1"}}},
    {"Здания по описанию", {{"Примечание", "ремонт"}, {"Состояние", "хор"}}},
    {"Здания по описанию", {{"Тип здания", "Жилой многоквартирный дом"}}},
    {"Объекты на улице", {{"Улица", "проспект Мира"}}},
    {"Объекты на улице", {}},
};

std::vector<std::uint8_t> SearchDataBytes(const std::string& project) {
    auto image = TProjectDatabase::Open(project)->ReadStream(ts::kSearchDataStreamName);
    return image ? *image : std::vector<std::uint8_t>{};
}

// Every copy searches as the original, through a host session and through `tavra search`.
void ExpectSameSearches(const test::TTempFolder& folder, const std::vector<std::string>& projects) {
    std::vector<std::unique_ptr<TOpenDemo>> open;
    for (std::size_t i = 0; i < projects.size(); ++i)
        open.push_back(std::make_unique<TOpenDemo>(
            projects[i], folder.Path("settings-" + std::to_string(i) + ".sqlite")));
    int nonEmpty = 0;
    for (const TSearchCase& c : kCases) {
        std::string label = c.templateName;
        for (const auto& [field, value] : c.values) label += std::string(" ") + field + "=" + value;
        SCOPED_TRACE(label);
        const std::string expected = open[0]->Search(c);
        if (expected.rfind("0 / 0\n", 0) != 0) ++nonEmpty;
        for (std::size_t i = 1; i < projects.size(); ++i)
            EXPECT_EQ(open[i]->Search(c), expected) << projects[i];

        std::vector<std::string> args = {"search", projects[0], c.templateName};
        for (const auto& [field, value] : c.values)
            args.push_back(std::string(field) + "=" + value);
        args.push_back("--count");
        const auto original = RunTavra(folder, args);
        EXPECT_EQ(original.first, 0) << original.second;
        for (std::size_t i = 1; i < projects.size(); ++i) {
            args[1] = projects[i];
            EXPECT_EQ(RunTavra(folder, args), original) << projects[i];
        }
    }
    // Worth comparing only when most cases find something.
    EXPECT_GE(nonEmpty, 5);
}

TEST(ProjectCopy, FileToFileSearchesAsTheOriginal) {
    test::TTempFolder folder;
    const std::string original = folder.Path("city.tavra"), copy = folder.Path("copy.tavra");
    WriteDemoProject(original, kBuildings);
    const auto before = test::FileBytes(original);
    const auto [status, out] = RunTavra(folder, {"copy", original, copy});
    ASSERT_EQ(status, 0) << out;
    // Not a terminal: the summary line only, no progress.
    EXPECT_EQ(out.find("Копирование"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("Copied " + original + " to " + copy + ": 18 tables, ", 0), 0u) << out;
    EXPECT_EQ(test::FileBytes(original), before);
    EXPECT_EQ(SearchDataBytes(copy), SearchDataBytes(original));
    ExpectSameSearches(folder, {original, copy});
    // Nothing of the temporary is left beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(ProjectCopy, KeepsATargetThatIsNotADemoUnlessForced) {
    test::TTempFolder folder;
    const std::string original = folder.Path("city.tavra"), mine = folder.Path("mine.tavra");
    WriteDemoProject(original, 20);
    WriteDemoProject(mine, 20);
    {
        auto project = TProjectDatabase::Open(mine);
        project->Connection().Exec("INSERT INTO tavra_maps(id, caption) VALUES ('MINE', 'Моя')");
    }
    const auto before = test::FileBytes(mine);
    auto [status, out] = RunTavra(folder, {"copy", original, mine});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("exists and is not a demo project; nothing was written"), std::string::npos)
        << out;
    EXPECT_EQ(test::FileBytes(mine), before);
    // A demo project is replaced without asking; so is anything with --force.
    std::tie(status, out) = RunTavra(folder, {"copy", original, mine, "--force"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(TProjectDatabase::Open(mine)->Maps().size(), 2u);
    std::tie(status, out) = RunTavra(folder, {"copy", mine, original});
    EXPECT_EQ(status, 0) << out;

    // Usage mistakes change nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"copy", original}, {"copy", original, mine, "--objects"}}) {
        EXPECT_EQ(RunTavra(folder, args).first, 2);
    }
    EXPECT_THROW(CopyProject(original, original), ts::EError);
    EXPECT_THROW(CopyProject(folder.Path("missing.tavra"), folder.Path("new.tavra")), ts::EError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("new.tavra")));
}

class ServerCopy : public test::TServerDatabaseTest {
protected:
    test::TTempFolder folder_;
};

TEST_F(ServerCopy, FileToServerToFileSearchesAlike) {
    const std::string original = folder_.Path("city.tavra"), back = folder_.Path("back.tavra");
    WriteDemoProject(original, kBuildings);
    auto [status, out] = RunTavra(folder_, {"copy", original, uri_});
    ASSERT_EQ(status, 0) << out;
    std::tie(status, out) = RunTavra(folder_, {"copy", uri_, back});
    ASSERT_EQ(status, 0) << out;

    const auto image = SearchDataBytes(original);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(SearchDataBytes(uri_), image);
    EXPECT_EQ(SearchDataBytes(back), image);
    ExpectSameSearches(folder_, {original, uri_, back});

    // The columns keep their type codes on the server and back in the file.
    auto file = TProjectDatabase::Open(original);
    auto server = TProjectDatabase::Open(uri_);
    auto returned = TProjectDatabase::Open(back);
    for (const char* table : {"buildings", "building_tech", "road_repairs", "streets"}) {
        SCOPED_TRACE(table);
        const auto codes = [table](TProjectDatabase& project) {
            std::string text;
            for (const auto& f : project.TableFields(table))
                text += (f.Name == "id" ? "ID" : f.Name) + ":" + std::to_string(f.DataType) + " ";
            return text;
        };
        EXPECT_EQ(codes(*server), codes(*file));
        EXPECT_EQ(codes(*returned), codes(*file));
    }
}

TEST_F(ServerCopy, KeepsADatabaseThatIsNotADemoUnlessForced) {
    const std::string original = folder_.Path("city.tavra");
    WriteDemoProject(original, 20);
    TPgConnection::CreateDatabase(uri_)->Exec(
        "CREATE TABLE notes(x TEXT); INSERT INTO notes VALUES ('мои')");
    auto [status, out] = RunTavra(folder_, {"copy", original, uri_});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("holds tables and is not a demo project; nothing was written"),
              std::string::npos)
        << out;
    EXPECT_EQ(TPgConnection(uri_).TableNames(), std::vector<std::string>{"notes"});
    std::tie(status, out) = RunTavra(folder_, {"copy", original, uri_, "--force"});
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(TProjectDatabase::Open(uri_)->Maps().size(), 2u);
    EXPECT_FALSE(TPgConnection(uri_).HasTable("notes"));
}

}  // namespace
}  // namespace tavra
