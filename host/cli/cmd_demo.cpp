// tavra demo PROJECT [--objects N]: writes the demo city project.

#include <chrono>
#include <cstdio>
#include <iostream>

#include "host/cli/commands.h"
#include "host/project/demo_project.h"

namespace tavra::cli {
namespace {

int DemoUsage(const std::string& problem) {
    std::cerr << "tavra demo: " << problem << "\nusage: tavra demo PROJECT [--objects N]\n";
    return kUsage;
}

}  // namespace

int CmdDemo(const Args& args) {
    std::string project;
    int objects = kDefaultDemoBuildings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--objects") {
            if (i + 1 >= args.size()) return DemoUsage("--objects needs a number");
            const std::string& text = args[++i];
            std::size_t used = 0;
            long long n = 0;
            try {
                n = std::stoll(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != text.size() || n < 1 || n > kMaxDemoBuildings)
                return DemoUsage("--objects takes a whole number from 1 to " +
                                 std::to_string(kMaxDemoBuildings) + ", not \"" + text + "\"");
            objects = static_cast<int>(n);
        } else if (project.empty() && !args[i].empty() && args[i][0] != '-') {
            project = args[i];
        } else {
            return DemoUsage("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (project.empty()) return DemoUsage("no PROJECT given");

    const auto start = std::chrono::steady_clock::now();
    const TDemoSummary summary = WriteDemoProject(project, objects);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
    std::cout << "Wrote " << project << ": " << summary.Buildings << " buildings, " << summary.Roads
              << " roads, " << summary.Parcels << " parcels, " << summary.Greenery << " hedges, "
              << summary.Pipes << " water pipes, " << summary.Streets
              << " streets, 3 search templates in " << seconds << " s\n";
    return kOk;
}

}  // namespace tavra::cli
