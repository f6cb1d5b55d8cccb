// Times the host's map view on demo cities of 10,000 and 1,000,000 buildings (offscreen):
// opening the project and painting the first whole map, then one frame each of zooming in,
// panning and zooming back to the whole map, and the peak memory. Each city is measured in a
// process of its own, so that its peak is its own.
//
//   map_bench [--data DIR] [--sizes 10000,1000000] [--runs N] [--pictures DIR]
//
// --pictures saves the frames of the first run as PNG files (map-N-whole.png and so on).
// Cities are read from DIR/demo-N.sqlite (the search benchmark writes the same files) and
// written there when missing. A city written by an older host gets its map index on the first
// open, timed apart. Targets: the large city's first paint within 3 times the small one's,
// every frame under 50 ms.

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/gui/map_view.h"
#include "host/project/demo_project.h"
#include "host/project/host_session.h"
#include "platform/errors.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
}

struct TFigures {
    double open = 0, zoomIn = 0, pan = 0, zoomAll = 0;
};

// Where --pictures asked for the frames to be saved; empty: not saved.
std::string gPictures;

// Draws the view as it would be shown, as the offscreen platform does it; the first run's
// frames are saved as name.png when asked for.
void Paint(tavra::TMapView& view, int run, long objects, const char* name) {
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    if (run == 0 && !gPictures.empty())
        image.save(QString::fromStdString(gPictures + "/map-" + std::to_string(objects) + "-" +
                                          name + ".png"));
}

// One city in this process: prints its line, writes its figures to the file out and returns 0.
int MeasureCity(const std::string& path, long objects, int runs, const std::string& out) {
    const std::string settings =
        (std::filesystem::temp_directory_path() / ("map_bench." + std::to_string(getpid())))
            .string();
    // The first open of a city written by an older host builds its index.
    double indexMs = 0;
    {
        auto session = tavra::THostSession::Create({"bench", settings});
        indexMs = Ms([&] { session->OpenProject(path); });
    }
    std::vector<double> open, zoomIn, pan, zoomAll;
    tavra::TMapRenderer::TStats stats[4];
    for (int run = 0; run < runs; ++run) {
        auto session = tavra::THostSession::Create({"bench", settings});
        tavra::TMapView view(session);
        view.resize(1024, 720);
        open.push_back(Ms([&] {
            session->OpenProject(path);
            Paint(view, run, objects, "whole");
        }));
        stats[0] = view.RenderStats();
        const QRectF all = view.VisibleRect();
        // A quarter of the width, a little off the centre so that it is no tile of a grid.
        QRectF near(0, 0, all.width() / 4, all.height() / 4);
        near.moveCenter(all.center() + QPointF(all.width() / 13, all.height() / 17));
        zoomIn.push_back(Ms([&] {
            view.ShowRect(near);
            Paint(view, run, objects, "zoomed");
        }));
        stats[1] = view.RenderStats();
        pan.push_back(Ms([&] {
            view.ShowRect(near.translated(near.width() / 3, -near.height() / 5));
            Paint(view, run, objects, "panned");
        }));
        stats[2] = view.RenderStats();
        zoomAll.push_back(Ms([&] {
            view.ZoomToAll();
            Paint(view, run, objects, "whole-again");
        }));
        stats[3] = view.RenderStats();
    }
    std::filesystem::remove(settings);
    std::printf("%10ld %10.0f %10.1f %10.1f %10.1f %10.1f %9.0f\n", objects, indexMs,
                Median(open), Median(zoomIn), Median(pan), Median(zoomAll), PeakMb());
    for (int i = 0; i < 4; ++i)
        std::printf("%10s %10s   %s: %d shapes, %d boxes, %d index nodes as density\n", "", "",
                    i == 0 ? "whole map" : i == 1 ? "zoomed in" : i == 2 ? "panned" : "whole again",
                    stats[i].Shapes, stats[i].Boxes, stats[i].Aggregated);
    std::fflush(stdout);
    if (FILE* f = std::fopen(out.c_str(), "w")) {
        std::fprintf(f, "%.3f %.3f %.3f %.3f\n", Median(open), Median(zoomIn), Median(pan),
                     Median(zoomAll));
        std::fclose(f);
    }
    return 0;
}

std::vector<long> ParseSizes(const std::string& text) {
    std::vector<long> sizes;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t comma = text.find(',', from);
        sizes.push_back(std::atol(text.substr(from, comma - from).c_str()));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return sizes;
}

// This program run again as `--city PATH N RUNS OUT`; none when it failed.
std::optional<TFigures> RunChild(const std::string& path, long objects, int runs) {
    const std::string out =
        (std::filesystem::temp_directory_path() / ("map_bench.out." + std::to_string(getpid())))
            .string();
    std::vector<std::string> args{"map_bench", "--city", path, std::to_string(objects),
                                  std::to_string(runs), out};
    if (!gPictures.empty()) args.push_back(gPictures);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    TFigures figures;
    FILE* f = std::fopen(out.c_str(), "r");
    if (!f) return std::nullopt;
    const int read = std::fscanf(f, "%lf %lf %lf %lf", &figures.open, &figures.zoomIn,
                                 &figures.pan, &figures.zoomAll);
    std::fclose(f);
    std::filesystem::remove(out);
    if (read != 4) return std::nullopt;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 6 && std::string(argv[1]) == "--city") {
        if (argc == 7) gPictures = argv[6];
        QApplication app(argc, argv);
        try {
            return MeasureCity(argv[2], std::atol(argv[3]), std::max(1, std::atoi(argv[4])),
                               argv[5]);
        } catch (const ts::EError& e) {
            std::fprintf(stderr, "map_bench: %s\n", e.Message().c_str());
            return 1;
        }
    }
    std::vector<long> sizes{10000, 1000000};
    std::string dir = "bench-data";
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sizes") sizes = ParseSizes(argv[++i]);
        else if (a == "--data") dir = argv[++i];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--pictures") gPictures = argv[++i];
    }
    if (sizes.empty()) return 2;
    std::filesystem::create_directories(dir);
    std::vector<TFigures> results;
    std::printf("Map view on the demo city (1024x720, offscreen), median of %d runs, ms; "
                "peak memory of the process, MB\n\n", runs);
    std::printf("%10s %10s %10s %10s %10s %10s %9s\n", "buildings", "index (1)", "open+paint",
                "zoom in", "pan", "zoom all", "peak MB");
    for (long n : sizes) {
        const std::string path = dir + "/demo-" + std::to_string(n) + ".sqlite";
        if (!std::filesystem::exists(path)) {
            std::printf("(writing %s)\n", path.c_str());
            std::fflush(stdout);
            tavra::WriteDemoProject(path, static_cast<int>(n));
        }
        std::fflush(stdout);
        const auto figures = RunChild(path, n, runs);
        if (!figures) {
            std::fprintf(stderr, "map_bench: the run on %s failed\n", path.c_str());
            return 1;
        }
        results.push_back(*figures);
    }
    std::printf("\n(1) the first open: building the map index of a city written without it, "
                "else only opening\n");
    const TFigures& small = results.front();
    const TFigures& large = results.back();
    const double slowest = std::max({large.zoomIn, large.pan, large.zoomAll});
    std::printf("open+paint, %ld against %ld buildings: %.2fx (target at most 3x)\n",
                sizes.back(), sizes.front(), large.open / small.open);
    std::printf("slowest frame, %ld buildings: %.1f ms (target under 50 ms)\n", sizes.back(),
                slowest);
    return 0;
}
