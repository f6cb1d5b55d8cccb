// Times the search window where sizes grow: showing a million found objects against a hundred
// (ShowResults, then painting one screen of rows, then scrolling to the middle), and a lookup
// box over 100,000 names against one over 1,000 (filling it, and one keystroke's filtering).
// Run: build/<dir>/bench/window_bench (offscreen; no display needed).
//
//   window_bench --project PATH TEMPLATE   a template stored in a real project searched without
//                                          values in its window: time and peak memory
//                                          (run alone, so the process's peak is the window's)

#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/project/host_session.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/stream.h"
#include "platform/locale_rules.h"
#include "search/lookup_entries.h"
#include "search/window/lookup_combo_box.h"
#include "search/window/search_list_view.h"
#include "search/window/template_search_form.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of several runs, in milliseconds: the figure least disturbed by the machine.
double BestMs(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
    // Starts above any real duration so the first run always replaces it; prepare runs before the
    // clock starts, so resetting state between runs is never counted.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        body();
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

constexpr const char* kStems[] = {
    "Ленина",     "Мира",        "Речная",    "Садовая",    "Лесная",   "Школьная",   "Победы",
    "Гагарина",   "Пушкина",     "Кирова",    "Заводская",  "Полевая",  "Рабочая",    "Советская",
    "Зелёная",    "Луговая",     "Солнечная", "Северная",   "Южная",    "Береговая",  "Трудовая",
    "Молодёжная", "Центральная", "Почтовая",  "Вокзальная", "Дружбы",   "Строителей", "Космонавтов",
    "Чехова",     "Горького",    "Репина",    "Рылеева",    "Радищева", "Разина",     "Ремесленная",
    "Рябиновая",  "Олимпийская", "Тихая",     "Озёрная",    "Ключевая",
};
constexpr const char* kKinds[] = {"улица", "проспект", "переулок", "бульвар", "проезд"};

// Distinct street-like names: stem, kind and a house-block number.
std::string LookupName(int i) {
    // With 40 stems and 5 kinds, the stem changes with each i, the kind every 40 and the number
    // every 200, so every i gives a distinct name: i = 241 gives kStems[1], kKinds[6 % 5 = 1] and
    // number 241 / 200 + 1 = 2.
    const int stems = static_cast<int>(std::size(kStems));
    const int kinds = static_cast<int>(std::size(kKinds));
    return std::string(kStems[i % stems]) + " " + kKinds[(i / stems) % kinds] + " " +
           std::to_string(i / (stems * kinds) + 1);
}

// Builds the synthetic project: one map, layer and semantic table for the found objects, plus two
// lookup tables, big_lookup with 100,000 rows and small_lookup with 1,000, whose codes run from 1
// and whose names come from LookupName.
void WriteProject(const std::string& path) {
    auto project = tavra::TProjectDatabase::Create(path);
    auto& db = project->Connection();
    db.Exec(R"sql(
INSERT INTO tavra_maps(id, caption) VALUES ('M', 'Карта');
INSERT INTO tavra_layers(id, map_id, caption) VALUES ('L', 'M', 'Объекты');
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption) VALUES
    ('T', 'L', 0, 'objects', 'Объекты');
CREATE TABLE objects ("ID" TEXT, "NAME" TEXT, "KIND" TEXT, "NOTE" TEXT);
CREATE TABLE big_lookup (code INTEGER, name TEXT);
CREATE TABLE small_lookup (code INTEGER, name TEXT);
)sql");
    // All 101,000 inserts go into one transaction and are committed together rather than one by
    // one.
    db.Exec("BEGIN");
    for (const auto& [table, rows] : {std::pair{"big_lookup", 100'000}, {"small_lookup", 1'000}}) {
        auto insert = db.Prepare(std::string("INSERT INTO ") + table + " VALUES (?, ?)");
        for (int i = 0; i < rows; ++i) {
            insert.Bind(1, std::int64_t{i + 1});
            insert.Bind(2, std::string_view(LookupName(i)));
            insert.Step();
            // Reset lets the same prepared statement run again with the next row's bindings.
            insert.Reset();
        }
    }
    db.Exec("COMMIT");
}

// With no lookup table, the code and name fields stay empty too; otherwise they name the "code"
// and "name" columns that WriteProject gives both lookup tables.
std::unique_ptr<ts::TTemplateItem> Item(const std::string& name, const std::string& lookup = {}) {
    auto item = std::make_unique<ts::TTemplateItem>();
    item->Name = name;
    item->LookupTable = lookup;
    item->LookupCodeField = lookup.empty() ? "" : "code";
    item->LookupNameField = lookup.empty() ? "" : "name";
    return item;
}

struct TResultsFigures {
    double show = 0;    // ShowResults and one screen of rows painted
    double scroll = 0;  // scrolled to the middle and painted
};

// Fills the form's found list with `objects` unsorted entries whose names cycle over 4,000 lookup
// names and whose kind is "жилой" for two of every three, then times showing them and scrolling
// through them.
TResultsFigures TimeResults(ts::TTemplateSearchForm& form, int objects) {
    ts::TMapObjectLinkList& found = form.FoundObjects();
    found.Clear();
    found.SetSorted(false);
    // The longest id, for 1,000,000 objects, is "OBJ-1000000": 11 characters plus the terminator,
    // well inside 24.
    char id[24];
    for (int i = 0; i < objects; ++i) {
        std::snprintf(id, sizeof id, "OBJ-%07d", i + 1);
        found.Add(id, {LookupName(i % 4000), i % 3 ? "жилой" : "нежилой", "примечание"});
    }
    ts::TSearchListView* view = form.SearchListView();
    TResultsFigures figures;
    // Pending events are drained before each run, so work left over from the previous run is not
    // timed.
    figures.show = BestMs(
        5, [] { QCoreApplication::processEvents(); },
        [&] {
            form.ShowResults();
            // The posted row selection and the repaint the reset asked for.
            QCoreApplication::processEvents();
            view->viewport()->repaint();
        });
    // Each run starts again from the top, so every timed scroll covers the same distance, from 0
    // to half the maximum.
    figures.scroll = BestMs(
        5,
        [&] {
            view->verticalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
        },
        [&] {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
            view->viewport()->repaint();
        });
    return figures;
}

struct TLookupFigures {
    double fill = 0;       // SetLookupTable: entries built and the list model reset
    double keystroke = 0;  // one typed letter: filtered, list opened, text restored
};

// Shows the box in its own window and gives it focus so that keystrokes reach it; an inactive
// window is reported and timing still goes on.
TLookupFigures TimeLookup(ts::TLookupTableCache& table) {
    QWidget window;
    auto* box = new ts::TLookupComboBox(&window);
    box->resize(300, box->sizeHint().height());
    window.resize(320, 60);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) std::printf("  (the box's window is not active)\n");
    box->setFocus();
    TLookupFigures figures;
    figures.fill = BestMs(
        5, [] {}, [&] { box->SetLookupTable(&table); });
    // The box is filled again before each keystroke, so every timed keystroke filters the full
    // list rather than the previous run's result.
    figures.keystroke = BestMs(
        5,
        [&] {
            box->SetLookupTable(&table);
            QCoreApplication::processEvents();
        },
        [&] {
            // The event carries the text "р", which the box filters by.
            QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(0x0420),
                                QStringLiteral("р"), Qt::NoModifier);
            QCoreApplication::processEvents();
        });
    std::printf("  (%d of %d names shown after the keystroke)\n", box->ShownCount() - 1,
                table.Count());
    return figures;
}

// The window of a stored template, its Find clicked with no values, the list shown.
int SearchProject(const std::string& path, const std::string& templateName) {
    // The window's settings go to a folder of the run's own: the project may be a server URI,
    // and a file's folder is the user's.
    std::string folder = (std::filesystem::temp_directory_path() / "window-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside folder's own buffer with the created folder's name and
    // returns null on failure.
    if (!mkdtemp(folder.data())) return 1;
    // The folder is removed on every return from here on, the early error returns included, and
    // removal errors are ignored.
    struct TRemove {
        std::string Folder;
        ~TRemove() {
            std::error_code ignored;
            std::filesystem::remove_all(Folder, ignored);
        }
    } remove{folder};
    auto session = tavra::THostSession::Create({"bench", folder + "/settings.sqlite"});
    session->OpenProject(path);
    ts::TTemplateSearchData data;
    auto bytes = session->Project().ReadStream(ts::kSearchDataStreamName);
    // The comma expression prints the message and then returns 1.
    if (!bytes) return std::fprintf(stderr, "%s has no search data\n", path.c_str()), 1;
    ts::TMemoryStream stream(std::move(*bytes));
    if (!data.LoadFromStreamReporting(stream).Ok)
        return std::fprintf(stderr, "%s: damaged search data\n", path.c_str()), 1;
    const ts::TSearchTemplate* search = data.Templates.FindByName(templateName);
    if (!search) return std::fprintf(stderr, "no template %s\n", templateName.c_str()), 1;
    ts::TTemplateSearchForm form(nullptr);
    // The timed span covers the search with no values entered, the events it posts and one repaint
    // of the first screen.
    form.Initialize(session.As<ts::ITavraApplication>(), search, &data.Usages);
    form.resize(800, 600);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::printf("  (the window is not exposed)\n");
    const auto start = Clock::now();
    form.FindExecute();
    QCoreApplication::processEvents();
    form.SearchListView()->viewport()->repaint();
    const std::chrono::duration<double> took = Clock::now() - start;
    // ru_maxrss is read as kilobytes, so dividing by 1024 gives megabytes; it is the whole
    // process's peak, which is why this mode runs alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s, \"%s\" without values in its window: %d found, %.2f s to the first screen "
                "painted, peak RSS %.0f MB (target < 500 MB)\n",
                path.c_str(), templateName.c_str(), form.FoundObjects().Count(), took.count(),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is set before QApplication is constructed, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ts::SetLocaleName("ru_RU");
    QApplication app(argc, argv);
    // The project mode takes exactly three arguments; any other command line runs the synthetic
    // benchmark.
    if (argc == 4 && std::string(argv[1]) == "--project") return SearchProject(argv[2], argv[3]);

    std::string folder = (std::filesystem::temp_directory_path() / "window-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const std::string project = folder + "/bench.sqlite";
    WriteProject(project);
    auto session = tavra::THostSession::Create({"bench", folder + "/settings.sqlite"});
    session->OpenProject(project);
    auto host = session.As<ts::ITavraApplication>();

    // Three items without lookups, one for each of the three values that TimeResults gives each
    // found object.
    ts::TSearchTemplate search;
    search.Name = "Объекты";
    search.Add(Item("Название"));
    search.Add(Item("Вид"));
    search.Add(Item("Примечание"));
    ts::TTemplateUsageList usages;

    std::printf("Search window, best of 5 runs, milliseconds\n\n");
    TResultsFigures small, large;
    // Each size gets its own form, and the pointer lets the loop fill small or large in turn.
    for (const auto& [objects, figures] : {std::pair{100, &small}, {1'000'000, &large}}) {
        ts::TTemplateSearchForm form(nullptr);
        form.Initialize(host, &search, &usages);
        form.resize(800, 600);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) std::printf("  (the window is not exposed)\n");
        *figures = TimeResults(form, objects);
        std::printf(
            "%9d found objects: ShowResults + one screen painted %8.2f, "
            "scroll to middle + paint %6.2f\n",
            objects, figures->show, figures->scroll);
    }
    // The large run has 10,000 times as many objects as the small one.
    std::printf("ratio 1,000,000 / 100: show %.1f, scroll %.1f\n\n", large.show / small.show,
                large.scroll / small.scroll);

    ts::TLookupCache cache;
    auto db = host->ActiveDb();
    const auto lookupItem = Item("Улица", "big_lookup");
    const auto smallItem = Item("Улица", "small_lookup");
    // Only the big table's first read from the project is timed.
    const auto loadStart = Clock::now();
    ts::TLookupTableCache& big = cache.GetTable(*db, *lookupItem);
    const std::chrono::duration<double, std::milli> load = Clock::now() - loadStart;
    ts::TLookupTableCache& little = cache.GetTable(*db, *smallItem);
    std::printf("lookup table of %d rows read from the project in %.1f (once per window)\n",
                big.Count(), load.count());
    // The small box is timed first, each in a new window.
    const TLookupFigures smallBox = TimeLookup(little);
    const TLookupFigures bigBox = TimeLookup(big);
    std::printf("lookup box, %6d names: fill %8.2f, one keystroke %7.2f\n", little.Count(),
                smallBox.fill, smallBox.keystroke);
    std::printf("lookup box, %6d names: fill %8.2f, one keystroke %7.2f\n", big.Count(),
                bigBox.fill, bigBox.keystroke);
    std::printf("ratio 100,000 / 1,000: fill %.1f, keystroke %.1f\n", bigBox.fill / smallBox.fill,
                bigBox.keystroke / smallBox.keystroke);
    // How much of filling is the entries themselves (sorting names, upper-casing them once).
    ts::TLookupEntries entries;
    // The same entries are built without any widget, to show what share of the box's fill they
    // account for.
    const double entriesOnly = BestMs(
        5, [] {}, [&] { entries.SetLookupTable(big); });
    std::printf("of the fill, building the %d entries without the box: %.2f (%.0f %%)\n",
                big.Count(), entriesOnly, 100 * entriesOnly / bigBox.fill);

    session->CloseProject();
    std::filesystem::remove_all(folder);
    return 0;
}
