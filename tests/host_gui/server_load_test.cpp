// One project on a PostgreSQL server under several users at once, and a server that goes away
// in the middle of a search: real host processes and a real cluster, on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "host/project/search_data_json.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "search/batch_search.h"
#include "tests/host_gui/gui_fixture.h"
#include "tests/support/server_database.h"

namespace tavra {
namespace {

using namespace std::chrono_literals;

using test::FileText;
using TRun = test::TTavraRun;

class ServerUnderLoad : public test::TGuiTest {
protected:
    void SetUp() override {
        test::TGuiTest::SetUp();
        if (test::TestServerBase().empty()) GTEST_SKIP() << test::kNoTestServer;
    }

    // The built tavra with quoted arguments, as one user of the machine runs it.
    TRun Tavra(const std::vector<std::string>& args) const {
        std::string quoted;
        for (const auto& a : args) quoted += " '" + a + "'";
        return RunTavra(quoted);
    }
};

// The demo's search data with its third template renamed, one image per save.
std::vector<std::string> SavedImages(const std::vector<std::uint8_t>& demoImage, int count) {
    const std::string json = SearchDataImageToJson(demoImage).Json;
    const std::string name = "\"name\": \"Объекты на улице\"";
    const auto at = json.find(name);
    if (at == std::string::npos) throw ts::EError("the demo has no template \"Объекты на улице\"");
    std::vector<std::string> images;
    for (int i = 1; i <= count; ++i) {
        std::string edited = json;
        edited.replace(at, name.size(),
                       "\"name\": \"Образ " + std::to_string(i) + "\"");
        const auto image = SearchDataJsonToImage(edited);
        images.emplace_back(image.begin(), image.end());
    }
    return images;
}

// Eight users search one server project over and over while a ninth saves new search data
// fifty times: every search succeeds and finds what it found before, and every image a user
// reads, through the add-on or as stored bytes, is one that was saved whole.
TEST_F(ServerUnderLoad, SearchesWhileAnotherUserSavesSeeOnlyWholeImages) {
    constexpr int kSearchers = 8, kSaves = 50;
    test::TServerDatabase database(test::TestServerBase(), "tavra_load_");
    const std::string uri = database.Uri();
    ASSERT_EQ(Tavra({"demo", uri, "--objects", "300"}).Status, 0);
    RegisterTemplateSearch();
    const TRun before = Tavra({"search", uri, "Адрес здания", "--count"});
    ASSERT_EQ(before.Status, 0) << before.Output;

    const auto demoImage = TProjectDatabase::Open(uri)->ReadStream(ts::kSearchDataStreamName);
    ASSERT_TRUE(demoImage);
    const std::vector<std::string> images = SavedImages(*demoImage, kSaves);
    std::set<std::string> saved(images.begin(), images.end());
    saved.emplace(demoImage->begin(), demoImage->end());
    // The third template's caption in the add-on's menu, for every saved image.
    std::set<std::string> captions = {"Поиск по шаблону \"Объекты на улице\""};
    for (int i = 1; i <= kSaves; ++i)
        captions.insert("Поиск по шаблону \"Образ " + std::to_string(i) + "\"");
    for (int i = 0; i < kSaves; ++i)
        std::ofstream(Path("image" + std::to_string(i)), std::ios::binary) << images[i];

    std::atomic<bool> saving{true};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::atomic<int> reads{0};
    auto fail = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back(what);
    };

    std::thread saver([&] {
        for (int i = 0; i < kSaves; ++i) {
            const TRun run = Tavra({"data", "import", uri, Path("image" + std::to_string(i))});
            if (run.Status != 0) fail("save " + std::to_string(i) + ": " + run.Output);
        }
        saving = false;
    });
    std::vector<std::thread> searchers;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (int s = 0; s < kSearchers; ++s) {
        searchers.emplace_back([&, s] {
            const std::string own = Path("s" + std::to_string(s));
            // Each searcher goes on until the saves are over, and runs at least three rounds.
            for (int round = 0;
                 (saving || round < 3) && std::chrono::steady_clock::now() < deadline; ++round) {
                const TRun count = Tavra({"search", uri, "Адрес здания", "--count"});
                if (count.Status != 0 || count.Output != before.Output)
                    fail("search: " + count.Output);
                const TRun exported = Tavra({"data", "export", uri, own + ".image"});
                if (exported.Status != 0)
                    fail("export: " + exported.Output);
                else if (!saved.count(FileText(own + ".image")))
                    fail("an image that was never saved, " +
                         std::to_string(FileText(own + ".image").size()) + " bytes");
                const TRun macros = Tavra({"macros", uri});
                std::istringstream lines(macros.Output);
                std::string line, third;
                while (std::getline(lines, line))
                    if (line.rfind("102\t", 0) == 0) third = line.substr(line.find('\t', 4) + 1);
                third = third.substr(0, third.find('\t'));
                if (macros.Status != 0 || !captions.count(third))
                    fail("macros: " + macros.Output);
                reads += 2;
            }
        });
    }
    saver.join();
    for (auto& t : searchers) t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: "
                                  << (failures.empty() ? "" : failures.front());
    EXPECT_GE(reads.load(), kSearchers * 3 * 2);
    // The last save is what the project keeps.
    const auto last = TProjectDatabase::Open(uri)->ReadStream(ts::kSearchDataStreamName);
    ASSERT_TRUE(last);
    EXPECT_EQ(std::string(last->begin(), last->end()), images.back());
}

// A cluster of the test's own, which it stops and starts again while others use theirs.
class TOwnCluster {
public:
    explicit TOwnCluster(std::string dir) : dir_(std::move(dir)) {
        uri_ = Script("start");
        if (!uri_.empty() && uri_.back() == '\n') uri_.pop_back();
    }
    // Stopping is best effort: a destructor must not throw.
    ~TOwnCluster() { test::RunCommand(Command("stop")); }
    const std::string& Uri() const { return uri_; }
    void Halt() { Script("halt"); }
    void Resume() { Script("resume"); }

private:
    std::string Command(const std::string& verb) const {
        return "'" TS_PG_CLUSTER_SCRIPT "' " + verb + " '" + dir_ + "'";
    }
    std::string Script(const std::string& verb) const {
        const TRun run = test::RunCommand(Command(verb));
        if (run.Status != 0) throw ts::EError("pg_cluster.sh " + verb + ": " + run.Output);
        return run.Output;
    }

    std::string dir_, uri_;
};

// Whether some statement waits for a lock, as a search does behind another user's lock.
bool SomeoneWaits(const std::string& uri) {
    TPgConnection probe(uri);
    auto s = probe.Prepare("SELECT count(*) FROM pg_locks WHERE NOT granted");
    return s.Step() && s.Int(0) > 0;
}

// The server stops while a search waits for its rows: the search ends with one line that says
// the connection was lost, the session lives on, a search while the server is away says it
// cannot be reached, and once the server is back the same session searches again.
TEST_F(ServerUnderLoad, ASearchWhoseServerStopsFailsWithOneLineAndTheNextOneWorks) {
    TOwnCluster cluster(Path("cluster"));
    const std::string uri = cluster.Uri() + "/city";
    ASSERT_EQ(Tavra({"demo", uri, "--objects", "300"}).Status, 0);

    auto session = THostSession::Create({"tester", Path("settings.sqlite")});
    session->OpenProject(uri);
    ts::TTemplateSearchData data;
    {
        const auto image = session->Project().ReadStream(ts::kSearchDataStreamName);
        ASSERT_TRUE(image);
        ts::TMemoryStream stream(*image);
        data.LoadFromStream(stream);
        data.BindUsagesToTemplates();
    }
    auto count = [&] {
        ts::TBatchSearch search(ts::ComPtr<ts::ITavraApplication>(session.Get()), data,
                                "Адрес здания");
        return search.Count();
    };
    const int found = count();
    ASSERT_GT(found, 0);

    // Another user holds the address table, so the search is surely under way when the
    // server stops.
    TPgConnection holder(uri);
    holder.Exec("BEGIN; LOCK TABLE building_addresses IN ACCESS EXCLUSIVE MODE");
    std::string error;
    std::thread searching([&] {
        try {
            count();
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!SomeoneWaits(cluster.Uri() + "/postgres") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    cluster.Halt();
    searching.join();
    const std::string lost = "Lost the connection to the server of " + uri + ": ";
    EXPECT_EQ(error.rfind(lost, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    std::string away;
    try {
        count();
    } catch (const std::exception& e) {
        away = e.what();
    }
    EXPECT_EQ(away.rfind("Cannot reach the server of " + uri + ": ", 0), 0u) << away;
    EXPECT_EQ(away.find('\n'), std::string::npos) << away;

    cluster.Resume();
    EXPECT_EQ(count(), found);
    // A process of its own finds the same.
    const TRun again = Tavra({"search", uri, "Адрес здания", "--count"});
    EXPECT_EQ(again.Status, 0) << again.Output;
    EXPECT_EQ(again.Output, "Найдено объектов: " + std::to_string(found) + "\n");
}

}  // namespace
}  // namespace tavra
