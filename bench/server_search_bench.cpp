// The demo's questions on one demo city kept three ways, side by side: an SQLite file, a
// PostgreSQL database without trigram indexes, and the same database with them. Each time is
// also given against the SQLite file's of the same run ("x": SQLite's time over this one, above 1
// is faster), with the peak memory of the searching process; the server's own memory is another
// process's and is not counted.
//
//   server_search_bench [--server-size N] [--data DIR] [--runs N]
//
// N defaults to 1,000,000 (try 100,000 first: writing a million objects to a server takes a
// couple of minutes). The file is DIR/demo-N.sqlite (the search benchmark writes the same one),
// written when missing. The server is TS_PG_URI's, where the city is kept in the database
// tavra_bench_demo_N for the next run; without TS_PG_URI the benchmark starts a throwaway
// cluster of its own (tests/support/pg_cluster.sh) and stops it at the end, on an error or on
// Ctrl+C too. Without a PostgreSQL server installed it times the file alone and says why.
//
// Each question runs in a process of its own (`--child`), so that its peak memory is its own:
// the template's whole search as `tavra search` runs it, then its table queries only stepped,
// and those with a condition alone, the part a database index can change. Last, the server's
// plan and execution time of the word-start question's table query, without and with the
// indexes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/project/demo_project.h"
#include "host/project/host_session.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "host/project/trigram_indexes.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "bench/median_time.h"
#include "platform/locale_rules.h"
#include "platform/stream.h"
#include "search/batch_search.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::MedianSeconds;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TQuestion {
    const char* kind;
    const char* templateName;
    std::vector<std::pair<const char*, const char*>> values;
    // "Примечание" matched at the start of words instead of anywhere: the demo's word-start
    // field holds nine values, so each of its words is in a tenth of the rows or more, and this
    // shows the same OR on a word in one row of a hundred.
    bool noteByWordStart = false;
};

// The demo templates' questions: "Примечание" matches anywhere, "Материал стен" at the start of
// any word (the 17-way OR), "Адрес здания" exactly.
const TQuestion kQuestions[] = {
    {"substring", "Здания по описанию", {{"Примечание", "ремонт"}}},
    {"word start", "Здания по описанию", {{"Материал стен", "кирпич"}}},
    {"word start", "Здания по описанию", {{"Материал стен", "желез"}}},
    {"word start, rare word", "Здания по описанию", {{"Примечание", "кровл"}}, true},
    {"exact", "Адрес здания", {{"Улица", "проспект Мира"}, {"Дом", "7"}}},
};
constexpr std::size_t kWordStartQuestion = 1;

std::string Label(const TQuestion& q) {
    std::string label = std::string(q.kind) + ":";
    for (const auto& [field, value] : q.values) label += std::string(" ") + field + "=" + value;
    return label;
}

// The peak resident memory of this process since its exec, in MB. Not getrusage's: a process
// started by posix_spawn counts its parent's pages from before the exec.
double PeakMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024.0;  // KB
    return -1;
}

// ---- What a child process measures.

struct TOpened {
    ts::ComPtr<tavra::THostSession> session;
    ts::TTemplateSearchData data;
    std::optional<ts::TBatchSearch> search;

    TOpened(const std::string& project, const std::string& settings, const TQuestion& q) {
        session = tavra::THostSession::Create({"bench", settings});
        session->OpenProject(project);
        auto bytes = session->Project().ReadStream(ts::kSearchDataStreamName);
        if (!bytes) throw ts::EError(project + " has no search data");
        ts::TMemoryStream stream(std::move(*bytes));
        if (!data.LoadFromStreamReporting(stream).Ok)
            throw ts::EError(project + ": damaged search data");
        data.BindUsagesToTemplates();
        for (int i = 0; q.noteByWordStart && i < data.Usages.Count(); ++i) {
            if (data.Usages.Items(i).TemplateName != q.templateName) continue;
            if (auto* link = data.Usages.Items(i).FindLinkByName("Примечание"))
                link->PartialMode = ts::pmWordStart;
        }
        search.emplace(ts::ComPtr<ts::ITavraApplication>(session.Get()), data, q.templateName);
        for (const auto& [field, value] : q.values) search->SetValue(field, value);
    }
};

// Prints "search queries conditioned found peak-MB" for one question: the times of the whole
// search, of all its table queries only stepped, and of those with a condition alone.
int RunChild(const std::string& project, const std::string& settings, int runs,
             const TQuestion& q) {
    TOpened opened(project, settings, q);
    ts::TBatchSearch& search = *opened.search;
    std::size_t found = 0;
    const double whole = MedianSeconds([&] {
        ts::TMapObjectLinkList results;
        search.Run(results);
        found = static_cast<std::size_t>(results.Count());
    }, runs);
    ts::ComPtr<ts::ITavraDb> db = opened.session->ActiveDb();
    const std::vector<ts::TTableQuery> queries = search.Explain();
    const auto step = [&](bool conditionedOnly) {
        std::size_t cells = 0;
        for (const ts::TTableQuery& tq : queries) {
            if (conditionedOnly && tq.Condition.empty()) continue;
            auto cursor =
                db->SemTable(tq.TableId)->Table()->Select(tq.FieldList, tq.Condition, {});
            const int n = cursor->FieldCount();
            for (; !cursor->Eof(); cursor->Next())
                for (int i = 0; i < n; ++i) cells += cursor->Value(i).IsNull() ? 0 : 1;
        }
        if (cells == 0) std::cerr << "no cells read\n";
    };
    const double stepped = MedianSeconds([&] { step(false); }, runs);
    const double conditioned = MedianSeconds([&] { step(true); }, runs);
    std::printf("%.6f %.6f %.6f %zu %.1f\n", whole, stepped, conditioned, found, PeakMb());
    return 0;
}

struct TMeasure {
    bool ok = false;
    double search = 0, queries = 0, conditioned = 0, peakMb = 0;
    std::size_t found = 0;
};

// Runs `--child` in a process of its own and reads its figures and peak memory.
TMeasure Measure(const std::string& project, const std::string& settings, int runs,
                 std::size_t question) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string runsText = std::to_string(runs), questionText = std::to_string(question);
    char self[] = "/proc/self/exe";
    std::vector<char*> argv{self,
                            const_cast<char*>("--child"),
                            const_cast<char*>(project.c_str()),
                            const_cast<char*>(settings.c_str()),
                            const_cast<char*>(runsText.c_str()),
                            const_cast<char*>(questionText.c_str()),
                            nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    TMeasure m;
    std::istringstream in(text);
    if (!(in >> m.search >> m.queries >> m.conditioned >> m.found >> m.peakMb)) return {};
    m.ok = true;
    return m;
}

// ---- A throwaway cluster, stopped however the benchmark ends.

char gStopScript[4096];
char gStopDir[4096];
char gStartLog[4096];
char gParentDir[4096];
volatile sig_atomic_t gClusterUp = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void StopClusterNow() {
    if (!gClusterUp) return;
    gClusterUp = 0;
    // Only what a signal handler may call: fork, exec and wait.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execl(gStopScript, gStopScript, "stop", gStopDir, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
    unlink(gStartLog);
    rmdir(gParentDir);
}

extern "C" void StopClusterAndDie(int signal) {
    StopClusterNow();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

class TThrowawayCluster {
public:
    // Starts one; on failure Uri() is empty and Problem() says why.
    TThrowawayCluster() {
        char parent[] = "/tmp/tavra-bench-pg.XXXXXX";
        if (!mkdtemp(parent)) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        parent_ = parent;
        const std::string dir = parent_ + "/cluster";
        const std::string errors = parent_ + "/start.log";
        if (std::strlen(TS_PG_CLUSTER_SCRIPT) >= sizeof gStopScript ||
            errors.size() >= sizeof gStopDir) {
            problem_ = "the cluster's paths are too long";
            return;
        }
        std::strcpy(gStopScript, TS_PG_CLUSTER_SCRIPT);
        std::strcpy(gStopDir, dir.c_str());
        std::strcpy(gStartLog, errors.c_str());
        std::strcpy(gParentDir, parent_.c_str());
        // Set before the start, so that a Ctrl+C while it starts stops what it started.
        gClusterUp = 1;
        for (const int s : kStopSignals) signal(s, StopClusterAndDie);
        const std::string command =
            "'" + std::string(TS_PG_CLUSTER_SCRIPT) + "' start '" + dir + "' 2>'" + errors + "'";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        if (pipe) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            const int status = pclose(pipe);
            if (status == 0) {
                while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
                uri_ = out;
                return;
            }
        }
        std::ifstream log(errors);
        std::getline(log, problem_);
        if (problem_.empty()) problem_ = "tests/support/pg_cluster.sh could not start a server";
        Stop();
    }
    TThrowawayCluster(const TThrowawayCluster&) = delete;
    TThrowawayCluster& operator=(const TThrowawayCluster&) = delete;
    ~TThrowawayCluster() { Stop(); }

    const std::string& Uri() const { return uri_; }
    const std::string& Problem() const { return problem_; }

    void Stop() {
        StopClusterNow();
        for (const int s : kStopSignals) signal(s, SIG_DFL);
        if (!parent_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(parent_, ignored);
            parent_.clear();
        }
    }

private:
    std::string parent_, uri_, problem_;
};

// ---- The server's side of the word-start question.

struct TPlanSummary {
    std::string top;       // the plan's first node
    int indexScans = 0;    // Bitmap Index Scan nodes
    double serverMs = 0;   // its Execution Time
};

std::string WordStartTableQuery(const std::string& project, const std::string& settings) {
    TOpened opened(project, settings, kQuestions[kWordStartQuestion]);
    for (const ts::TTableQuery& tq : opened.search->Explain()) {
        if (tq.Condition.empty()) continue;
        const std::string table =
            opened.session->ActiveDb()->SemTable(tq.TableId)->Table()->Name();
        return "SELECT " + tq.FieldList + " FROM " + tavra::QuoteIdentifier(table) + " t WHERE " +
               tq.Condition;
    }
    throw ts::EError("the word-start question has no condition");
}

TPlanSummary Plan(const std::string& uri, const std::string& sql) {
    tavra::TPgConnection db(uri);
    TPlanSummary summary;
    auto s = db.Prepare("EXPLAIN (ANALYZE) " + sql);
    for (bool first = true; s.Step(); first = false) {
        std::string line = s.Text(0);
        if (first) summary.top = line.substr(0, line.find("  (cost="));
        if (line.find("Bitmap Index Scan") != std::string::npos) ++summary.indexScans;
        const auto at = line.find("Execution Time: ");
        if (at != std::string::npos) summary.serverMs = std::atof(line.c_str() + at + 16);
    }
    return summary;
}

// ---- The run.

struct TColumn {
    std::string name;
    std::string project;
    std::vector<TMeasure> measures;
};

// What a row of the table shows of a measure.
enum class TPart { Search, Queries, Conditioned };

std::string Cell(const TMeasure& m, const TMeasure& baseline, TPart part) {
    char text[64];
    if (!m.ok) return "                failed";
    const auto time = [part](const TMeasure& of) {
        return part == TPart::Search ? of.search
               : part == TPart::Queries ? of.queries : of.conditioned;
    };
    if (part == TPart::Search)
        std::snprintf(text, sizeof text, "%8.3f %6.2f %6.0f", time(m), time(baseline) / time(m),
                      m.peakMb);
    else
        std::snprintf(text, sizeof text, "%8.3f %6.2f       ", time(m), time(baseline) / time(m));
    return text;
}

void PrintTable(const std::vector<TColumn>& columns) {
    std::printf("\n%8s", "found");
    for (const TColumn& c : columns) std::printf(" | %-22s", c.name.c_str());
    std::printf(" | question\n%8s", "");
    for (std::size_t i = 0; i < columns.size(); ++i) std::printf(" | %8s %6s %6s", "s", "x", "MB");
    std::printf(" |\n");
    for (std::size_t q = 0; q < std::size(kQuestions); ++q) {
        const TMeasure& base = columns[0].measures[q];
        std::printf("%8zu", base.found);
        for (const auto& [part, label] :
             {std::pair{TPart::Search, Label(kQuestions[q])},
              std::pair{TPart::Queries, std::string("  its table queries only, stepped")},
              std::pair{TPart::Conditioned, std::string("  those with a condition alone")}}) {
            if (part != TPart::Search) std::printf("%8s", "");
            for (const TColumn& c : columns)
                std::printf(" | %s", Cell(c.measures[q], base, part).c_str());
            std::printf(" | %s\n", label.c_str());
        }
        for (const TColumn& c : columns)
            if (c.measures[q].ok && c.measures[q].found != base.found)
                std::printf("  %s found %zu objects, the file %zu\n", c.name.c_str(),
                            c.measures[q].found, base.found);
    }
}

void MeasureColumn(TColumn& column, const std::string& settings, int runs) {
    for (std::size_t q = 0; q < std::size(kQuestions); ++q) {
        column.measures.push_back(Measure(column.project, settings, runs, q));
        std::fprintf(stderr, "  %s, %s: %s\n", column.name.c_str(), Label(kQuestions[q]).c_str(),
                     column.measures.back().ok ? "done" : "FAILED");
    }
}

// The server's demo database of this size: reused when it already is one, written otherwise
// (when empty or a demo). Empty when it holds something else.
std::string ServerCity(const std::string& base, long size) {
    const std::string uri = base + "/tavra_bench_demo_" + std::to_string(size);
    if (!tavra::IsEmptyServerDatabase(uri)) {
        if (!tavra::IsDemoProject(uri)) {
            std::printf("%s holds another project: PostgreSQL columns skipped\n", uri.c_str());
            return {};
        }
        tavra::TPgConnection db(uri);
        auto count = db.Prepare("SELECT count(*) FROM tavra_objects WHERE layer_id = 'BUILDINGS'");
        if (count.Step() && count.Int(0) == size) {
            std::printf("Server city: %s, written before\n", uri.c_str());
            return uri;
        }
    }
    const auto start = Clock::now();
    tavra::WriteDemoProject(uri, static_cast<int>(size));
    std::printf("Server city: %s written in %.1f s\n", uri.c_str(), Since(start));
    return uri;
}

int Main(int argc, char** argv) {
    // Progress goes to stderr; the table must come out in step with it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long size = 1'000'000;
    std::string dir = "bench-data";
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "server_search_bench: " << a << " needs a value\n";
            return 2;
        }
        if (a == "--server-size") size = std::atol(argv[++i]);
        else if (a == "--data") dir = argv[++i];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::cerr << "usage: server_search_bench [--server-size N] [--data DIR] [--runs N]\n";
            return 2;
        }
    }
    if (size < 1 || size > tavra::kMaxDemoBuildings) {
        std::cerr << "server_search_bench: --server-size takes 1 to "
                  << tavra::kMaxDemoBuildings << "\n";
        return 2;
    }
    std::filesystem::create_directories(dir);
    const std::string settings = dir + "/server-bench.settings";
    std::printf("The demo city of %ld objects on an SQLite file and on a PostgreSQL server; "
                "median of %d runs\n", size, runs);

    std::vector<TColumn> columns;
    const std::string file = dir + "/demo-" + std::to_string(size) + ".sqlite";
    if (!std::filesystem::exists(file)) {
        const auto start = Clock::now();
        tavra::WriteDemoProject(file, static_cast<int>(size));
        std::printf("SQLite city: %s written in %.1f s\n", file.c_str(), Since(start));
    } else {
        std::printf("SQLite city: %s\n", file.c_str());
    }
    columns.push_back({"SQLite file", file, {}});
    MeasureColumn(columns.back(), settings, runs);

    std::optional<TThrowawayCluster> cluster;
    std::string base;
    if (const char* given = std::getenv("TS_PG_URI"); given && *given) {
        base = given;
        std::printf("Server: %s (TS_PG_URI)\n", tavra::HidePassword(base).c_str());
    } else {
        const auto start = Clock::now();
        cluster.emplace();
        if (cluster->Uri().empty()) {
            std::printf("PostgreSQL columns skipped: %s\n", cluster->Problem().c_str());
            cluster.reset();
        } else {
            base = cluster->Uri();
            std::printf("Server: a throwaway cluster at %s, started in %.1f s\n", base.c_str(),
                        Since(start));
        }
    }
    std::string city = base.empty() ? "" : ServerCity(base, size);
    std::optional<TPlanSummary> planWithout, planWith;
    if (!city.empty()) {
        auto project = tavra::TProjectDatabase::Open(city);
        const std::string wordStart = WordStartTableQuery(city, settings);
        tavra::DropTrigramIndexes(*project);
        columns.push_back({"PostgreSQL", city, {}});
        MeasureColumn(columns.back(), settings, runs);
        planWithout = Plan(city, wordStart);

        const auto start = Clock::now();
        const tavra::TTrigramIndexReport report = tavra::CreateTrigramIndexes(*project);
        std::printf("Trigram indexes: %zu made in %.1f s\n", report.Indexes.size(), Since(start));
            columns.push_back({"PostgreSQL + trigram", city, {}});
        MeasureColumn(columns.back(), settings, runs);
        planWith = Plan(city, wordStart);
    }
    PrintTable(columns);
    std::printf("\ns: seconds; x: the SQLite file's time over this one (above 1 is faster); MB: "
                "peak RSS of the\nsearching process, the server's own memory not counted (it is "
                "another process)\n");
    const std::size_t w = kWordStartQuestion;
    if (planWithout && planWith && columns[0].measures[w].ok && columns[2].measures[w].ok) {
        std::printf("\nThe word-start question's table query on the server (EXPLAIN ANALYZE):\n");
        for (const auto& [name, plan] :
             {std::pair{"without indexes", *planWithout}, std::pair{"with indexes", *planWith}})
            std::printf("  %-16s %8.1f ms  %s, %d bitmap index scans\n", name, plan.serverMs,
                        plan.top.c_str(), plan.indexScans);
        std::printf("  The whole word-start search with the indexes against the SQLite file: "
                    "x%.2f (target x3)\n",
                    columns[0].measures[w].search / columns[2].measures[w].search);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ts::SetLocaleName("ru_RU");
    try {
        if (argc == 6 && std::string(argv[1]) == "--child") {
            const auto question = static_cast<std::size_t>(std::atoi(argv[5]));
            if (question >= std::size(kQuestions)) return 2;
            return RunChild(argv[2], argv[3], std::max(1, std::atoi(argv[4])),
                            kQuestions[question]);
        }
        return Main(argc, argv);
    } catch (const std::exception& e) {
        // The cluster's guard has stopped it by now.
        std::cerr << "server_search_bench: " << e.what() << "\n";
        return 1;
    }
}
