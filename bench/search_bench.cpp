// Times the template search on demo cities of several sizes against two baselines measured in
// the same run: (b) the same table queries through the same host, only stepping the cursors and
// reading the values, the floor the engine cannot go below; (c) the same question answered by
// the database alone as one joined SQL statement. Also times one keystroke's lookup filtering
// against a plain scan of the upper-cased names.
//
//   search_bench [--sizes 10000,100000,1000000] [--data DIR] [--runs N] [--engine-only]
//
// --engine-only times the engine alone (for a profiler). Per size it also prints the cost of
// each found object (the broad question's time less the narrow one's, over the objects it finds
// more), and at 100,000 objects a template of 30,000 fields with the same four bound: its time
// per found object against the four-field template's, and the peak memory of each, measured in
// a child process of its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/project/demo_project.h"
#include "host/project/host_session.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "bench/median_time.h"
#include "platform/locale_rules.h"
#include "search/batch_search.h"
#include "search/display_texts.h"
#include "search/lookup_entries.h"
#include "search/usage_criteria.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::MedianSeconds;

// The question: buildings whose walls have a word starting "желез" (any case), narrowed by an
// exact condition on the address table, showing their floors and their technical condition from
// a table without conditions. The narrow form asks for one street (about 1 % of the addresses),
// the broad one for buildings without a block letter (about 90 %).
struct Question {
    ts::TSearchTemplate tmpl;
    ts::TTemplateUsage usage;
    ts::TValueLists values;

    // unbound: fields after the four that no table of the usage binds.
    explicit Question(bool broad, int unbound = 0) {
        for (const char* name : {"Стены", "Улица", "Этажей", "Состояние"}) {
            auto item = std::make_unique<ts::TTemplateItem>();
            item->Name = name;
            tmpl.Add(std::move(item));
        }
        for (int i = 0; i < unbound; ++i) {
            auto item = std::make_unique<ts::TTemplateItem>();
            item->Name = "Поле " + std::to_string(i);
            item->Searchable = false;
            tmpl.Add(std::move(item));
        }
        tmpl.Name = "Бенчмарк";
        usage.InitFromTemplate(tmpl);
        usage.LayerId = "BUILDINGS";
        Bind(0, "BLD_MAIN", "WALLS", ts::loCaseInsensitive | ts::loPartialValue, ts::pmWordStart);
        Bind(1, "BLD_ADDR", broad ? "BLOCK" : "STREET_CODE", 0, 0);
        Bind(2, "BLD_MAIN", "FLOORS", 0, 0);
        Bind(3, "BLD_TECH", "CONDITION", 0, 0);
        for (const char* v : {"желез", broad ? "{{null}}" : "1", "", ""})
            values.push_back(std::make_unique<ts::TValueList>(v));
        for (int i = 0; i < unbound; ++i) values.push_back(std::make_unique<ts::TValueList>());
    }
    void Bind(int i, const char* table, const char* field, std::uint16_t options, std::uint8_t mode) {
        ts::TTemplateFieldLink& link = usage.Items(i);
        link.LinkTable = table;
        link.LinkField = field;
        link.Options = options;
        link.PartialMode = mode;
    }
};

struct SizeResult {
    const char* question;
    long objects;
    std::size_t found;
    double engine, floor, joined;
};

bool engineOnly = false;

constexpr int kWideFields = 30000;

// The broad question with `unbound` more fields, searched once: what a child process runs.
std::size_t SearchOnce(const std::string& path, int unbound) {
    auto session = tavra::THostSession::Create({"bench", path + ".settings"});
    session->OpenProject(path);
    Question q(true, unbound);
    ts::TLookupCache lookups;
    ts::TMapObjectLinkList results;
    results.SetSorted(true);
    ts::TUsageCriteria criteria(session->ActiveDb(), q.usage, q.tmpl, q.values, lookups);
    criteria.Search(results);
    return static_cast<std::size_t>(results.Count());
}

// Peak resident memory (MB) of this program run again as `--child PATH UNBOUND`.
double ChildPeakMb(const std::string& path, int unbound) {
    const std::string count = std::to_string(unbound);
    char self[] = "/proc/self/exe";
    std::vector<char*> argv{self, const_cast<char*>("--child"), const_cast<char*>(path.c_str()),
                            const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
}

void WideTemplateBench(const std::string& path, int runs) {
    auto session = tavra::THostSession::Create({"bench", path + ".settings"});
    session->OpenProject(path);
    ts::ComPtr<ts::ITavraDb> db = session->ActiveDb();
    ts::TLookupCache lookups;
    const auto time = [&](int unbound, std::size_t& found) {
        Question q(true, unbound);
        return MedianSeconds([&] {
            ts::TMapObjectLinkList results;
            results.SetSorted(true);
            ts::TUsageCriteria criteria(db, q.usage, q.tmpl, q.values, lookups);
            criteria.Search(results);
            found = static_cast<std::size_t>(results.Count());
        }, runs);
    };
    std::size_t narrowFound = 0, wideFound = 0;
    const double narrow = time(0, narrowFound);
    const double wide = time(kWideFields - 4, wideFound);
    if (narrowFound != wideFound) std::cerr << "the wide template found other objects\n";
    std::printf("\nA template of %d fields, 4 of them bound, against the same 4 alone (broad "
                "question, %zu found):\n", kWideFields, wideFound);
    std::printf("  per found object: %.2f us against %.2f us, ratio %.2f\n",
                wide / static_cast<double>(wideFound) * 1e6,
                narrow / static_cast<double>(narrowFound) * 1e6, wide / narrow);
    std::printf("  peak RSS of one search in a process of its own: %.0f MB against %.0f MB "
                "(target < 300 MB)\n",
                ChildPeakMb(path, kWideFields - 4), ChildPeakMb(path, 0));
}

SizeResult RunSize(const std::string& path, long objects, int runs, bool broad) {
    auto session = tavra::THostSession::Create({"bench", path + ".settings"});
    session->OpenProject(path);
    ts::ComPtr<ts::ITavraDb> db = session->ActiveDb();
    Question q(broad);
    ts::TLookupCache lookups;

    SizeResult r{broad ? "broad" : "narrow", objects, 0, 0, 0, 0};
    r.engine = MedianSeconds([&] {
        ts::TMapObjectLinkList results;
        results.SetSorted(true);
        ts::TUsageCriteria criteria(db, q.usage, q.tmpl, q.values, lookups);
        criteria.Search(results);
        r.found = static_cast<std::size_t>(results.Count());
    }, runs);
    if (engineOnly) return r;

    // The same queries, only stepped and read.
    ts::TUsageCriteria criteria(db, q.usage, q.tmpl, q.values, lookups);
    r.floor = MedianSeconds([&] {
        std::size_t cells = 0;
        for (const auto& table : criteria.Tables()) {
            auto cursor = table->Table()->Table()->Select(table->FieldList(q.tmpl, q.usage),
                                                          table->Condition(), {});
            const int n = cursor->FieldCount();
            for (; !cursor->Eof(); cursor->Next())
                for (int i = 0; i < n; ++i) cells += cursor->Value(i).IsNull() ? 0 : 1;
        }
        if (cells == 0) std::cerr << "no cells read\n";
    }, runs);

    // The database alone: one statement, the tables joined on ID with the same conditions.
    const auto& tables = criteria.Tables();
    auto name = [&](std::size_t i) { return tables[i]->Table()->Table()->Name(); };
    const std::string joined =
        "SELECT m.ID, m.\"WALLS\", m.\"FLOORS\", a.\"STREET_CODE\", a.\"BLOCK\", x.\"CONDITION\" "
        "FROM (SELECT * FROM \"" + name(0) + "\" t WHERE " + tables[0]->Condition() + ") m "
        "JOIN (SELECT * FROM \"" + name(1) + "\" t WHERE " + tables[1]->Condition() + ") a "
        "ON a.ID = m.ID LEFT JOIN \"" + name(2) + "\" x ON x.ID = m.ID ORDER BY m.\"WALLS\"";
    std::size_t joinedRows = 0;
    r.joined = MedianSeconds([&] {
        auto statement = session->Project().Connection().Prepare(joined);
        joinedRows = 0;
        while (statement.Step()) ++joinedRows;
    }, runs);
    if (joinedRows < r.found) std::cerr << "the joined statement found fewer rows\n";
    return r;
}

// A demo template's whole search as `tavra search` runs it (every usage, rows, the sort), against
// its table queries only stepped: with a date column, where each found object's display texts
// cost the most.
SizeResult RunDemoTemplate(const std::string& path, long objects, int runs) {
    auto session = tavra::THostSession::Create({"bench", path + ".settings"});
    session->OpenProject(path);
    // The templates the demo project stores, as the add-on reads them.
    ts::TTemplateSearchData data;
    auto bytes = session->Project().ReadStream(ts::kSearchDataStreamName);
    if (!bytes) throw ts::EError(path + " has no search data");
    ts::TMemoryStream stream(std::move(*bytes));
    if (!data.LoadFromStreamReporting(stream).Ok) throw ts::EError(path + ": damaged search data");
    ts::TBatchSearch search(ts::ComPtr<ts::ITavraApplication>(session.Get()), data,
                            "Здания по описанию");
    search.SetValue("Материал стен", "кирпич");
    SizeResult r{"кирпич", objects, 0, 0, 0, 0};
    r.engine = MedianSeconds([&] {
        ts::TMapObjectLinkList results;
        search.Run(results);
        r.found = static_cast<std::size_t>(results.Count());
    }, runs);
    if (engineOnly) return r;
    ts::ComPtr<ts::ITavraDb> db = session->ActiveDb();
    const std::vector<ts::TTableQuery> queries = search.Explain();
    r.floor = MedianSeconds([&] {
        std::size_t cells = 0;
        for (const ts::TTableQuery& q : queries) {
            auto cursor = db->SemTable(q.TableId)->Table()->Select(q.FieldList, q.Condition, {});
            const int n = cursor->FieldCount();
            for (; !cursor->Eof(); cursor->Next())
                for (int i = 0; i < n; ++i) cells += cursor->Value(i).IsNull() ? 0 : 1;
        }
        if (cells == 0) std::cerr << "no cells read\n";
    }, runs);
    return r;
}

void LookupFilterBench(const std::string& dir, int runs) {
    const std::string path = dir + "/lookup-100000.sqlite";
    if (!std::filesystem::exists(path)) {
        auto project = tavra::TProjectDatabase::Create(path);
        auto& c = project->Connection();
        c.Exec("CREATE TABLE names (code INTEGER, name TEXT); BEGIN");
        static const char* stems[] = {"Ленина", "Республики", "Береговая", "Мира", "Речная",
                                      "Садовая", "Гагарина", "Пушкина", "Лесная", "Новая"};
        static const char* kinds[] = {"улица", "проспект", "переулок", "бульвар", "проезд"};
        std::ostringstream sql;
        for (int i = 0; i < 100000; ++i) {
            sql.str("");
            sql << "INSERT INTO names VALUES (" << i << ", '" << kinds[i % 5] << " " << stems[(i / 5) % 10]
                << " " << i / 50 << "')";
            c.Exec(sql.str());
        }
        c.Exec("COMMIT");
        c.Exec("INSERT INTO tavra_maps VALUES ('M', 'M', 0)");
    }
    auto session = tavra::THostSession::Create({"bench", path + ".settings"});
    session->OpenProject(path);
    ts::TTemplateItem item;
    item.LookupTable = "names";
    item.LookupCodeField = "code";
    item.LookupNameField = "name";
    ts::TLookupTableCache table;
    table.Load(*session->ActiveDb(), item);
    ts::TLookupEntries entries;
    entries.SetLookupTable(table);
    std::vector<std::string> upper;
    for (int i = 0; i < entries.Count(); ++i) upper.push_back(entries.Entry(i).UpperName);

    const std::string filter = ts::UpperCase("ре");
    std::size_t shown = 0, scanned = 0;
    const double filtering =
        MedianSeconds([&] { shown = entries.Filter(filter).size(); }, runs * 5);
    const double baseline = MedianSeconds([&] {
        scanned = 0;
        for (const std::string& name : upper) scanned += name.find(filter) != std::string::npos;
    }, runs * 5);
    std::printf("\nLookup filtering, one keystroke over %d names (\"ре\", %zu shown, %zu contain it):\n",
                entries.Count() - 1, shown, scanned);
    std::printf("  filter %.2f ms, plain scan %.2f ms, ratio %.2f (target <= 3)\n", filtering * 1e3,
                baseline * 1e3, filtering / baseline);
}

std::vector<long> ParseSizes(const std::string& text) {
    std::vector<long> sizes;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) sizes.push_back(std::stol(part));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    ts::SetLocaleName("ru_RU");
    std::vector<long> sizes{10000, 100000, 1000000};
    std::string dir = "bench-data";
    int runs = 3;
    if (argc == 4 && std::string(argv[1]) == "--child") {
        SearchOnce(argv[2], std::atoi(argv[3]));
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--engine-only") {
            engineOnly = true;
            continue;
        }
        // Anything else is a mistake, not a run of minutes with the defaults.
        const bool known = a == "--sizes" || a == "--data" || a == "--runs";
        if (!known || i + 1 >= argc) {
            std::fprintf(stderr, "usage: search_bench [--sizes N,N,...] [--data DIR] [--runs N] "
                                 "[--engine-only]\n");
            return 2;
        }
        if (a == "--sizes") sizes = ParseSizes(argv[++i]);
        else if (a == "--data") dir = argv[++i];
        else runs = std::max(1, std::atoi(argv[++i]));
    }
    std::filesystem::create_directories(dir);
    std::printf("Template search on the demo city: (a) engine Search, (b) the same queries only "
                "stepped, (c) one joined statement; median of %d runs\n\n", runs);
    std::printf("%8s %10s %8s %10s %10s %10s %6s %6s\n", "question", "objects", "found", "a (s)",
                "b (s)", "c (s)", "a/b", "a/c");
    std::vector<SizeResult> results;
    std::vector<std::string> costs;
    for (long n : sizes) {
        const std::string path = dir + "/demo-" + std::to_string(n) + ".sqlite";
        if (!std::filesystem::exists(path)) tavra::WriteDemoProject(path, static_cast<int>(n));
        SizeResult narrow{};
        for (bool broad : {false, true}) {
            const SizeResult r = RunSize(path, n, runs, broad);
            if (!broad) results.push_back(r);
            if (!broad) narrow = r;
            if (broad && r.found > narrow.found) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "cost per found object, %ld objects: %.2f us (%zu more found)", n,
                              (r.engine - narrow.engine) / static_cast<double>(r.found - narrow.found) * 1e6,
                              r.found - narrow.found);
                costs.push_back(line);
            }
            std::printf("%8s %10ld %8zu %10.3f %10.3f %10.3f %6.2f %6.2f\n", r.question, r.objects,
                        r.found, r.engine, r.floor, r.joined, r.engine / r.floor,
                        r.engine / r.joined);
            std::fflush(stdout);
        }
        const SizeResult brick = RunDemoTemplate(path, n, runs);
        std::printf("%14s %10ld %8zu %10.3f %10.3f %10s %6.2f %6s\n", brick.question, brick.objects,
                    brick.found, brick.engine, brick.floor, "-", brick.engine / brick.floor, "-");
        std::fflush(stdout);
    }
    for (const std::string& line : costs) std::printf("%s (target <= 2 us at 1,000,000)\n", line.c_str());
    for (std::size_t i = 1; i < results.size(); ++i)
        std::printf("narrow question, %ld -> %ld objects: engine time x%.1f\n", results[i - 1].objects,
                    results[i].objects, results[i].engine / results[i - 1].engine);
    if (!engineOnly) LookupFilterBench(dir, runs);
    const std::string wideCity = dir + "/demo-100000.sqlite";
    if (!engineOnly && std::filesystem::exists(wideCity)) WideTemplateBench(wideCity, runs);
    return 0;
}
