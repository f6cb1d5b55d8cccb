// tavra demo PROJECT [--objects N] [--force] [--trigram-indexes]: writes the demo city project.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "host/cli/commands.h"
#include "host/project/demo_project.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "host/project/trigram_indexes.h"
#include "platform/errors.h"

namespace tavra::cli {
namespace {

// Prints the problem and then the usage text to stderr, and returns kUsage so that a caller can
// return its result directly.
int DemoUsage(const std::string& problem) {
    std::cerr << "tavra demo: " << problem
              << "\nusage: tavra demo PROJECT [--objects N] [--force] [--trigram-indexes]\n"
                 "  an existing PROJECT is replaced only when it is a demo project (its maps and\n"
                 "  layers are the demo's); --force replaces any file\n"
                 "  PROJECT may be a postgresql:// URI: the database is created when missing;\n"
                 "  --trigram-indexes then makes its trigram indexes (as tavra index does)\n";
    return kUsage;
}

}  // namespace

// Throws before anything is written when the target may not be replaced. A server URI passes when
// forced, when its database holds no tables, or when it is already a demo project, and the error
// names it with the password hidden. A file passes when it is missing, when forced, or when it is
// a demo project. A folder is refused even with --force.
void CheckTarget(const std::string& project, bool force) {
    if (IsServerUri(project)) {
        if (!force && !IsEmptyServerDatabase(project) && !IsDemoProject(project))
            throw ts::EError(HidePassword(project) +
                             " holds tables and is not a demo project; nothing was written "
                             "(--force replaces them)");
        return;
    }
    // The error code keeps status from throwing: a path that cannot be examined counts as absent,
    // since exists() is false for that status.
    std::error_code ec;
    const auto status = std::filesystem::status(project, ec);
    if (!std::filesystem::exists(status)) return;
    if (std::filesystem::is_directory(status))
        throw ts::EError(project + " is a folder; give the project file's name");
    if (!force && !IsDemoProject(project))
        throw ts::EError(project +
                         " exists and is not a demo project; nothing was written (--force "
                         "replaces it)");
}

int CmdDemo(const Args& args) {
    std::string project;
    int objects = kDefaultDemoBuildings;
    bool force = false;
    bool trigram = false;
    // Flags may come in any order. The first word that does not start with '-' becomes the
    // project, and any later such word is rejected as unexpected.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force") {
            force = true;
        } else if (args[i] == "--trigram-indexes") {
            trigram = true;
        } else if (args[i] == "--objects") {
            if (i + 1 >= args.size()) return DemoUsage("--objects needs a number");
            const std::string& text = args[++i];
            std::size_t used = 0;
            long long n = 0;
            // stoll throws when there are no digits or the value is out of range. Setting used to
            // 0 makes the check below reject both cases.
            try {
                n = std::stoll(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // used must cover the whole text, so "12x" is rejected. The bounds reject "0" and
            // negatives. For example, "5" passes and sets objects to 5. The cast below happens
            // only after n is known to be at most kMaxDemoBuildings.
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
    // This is checked before CheckTarget and the write, so a flag combination that is not allowed
    // changes nothing.
    if (trigram && !IsServerUri(project))
        return DemoUsage("--trigram-indexes needs a postgresql:// PROJECT; a project file has "
                         "no trigram indexes");
    CheckTarget(project, force);

    // The timing covers only WriteDemoProject, not the argument parsing or the target checks.
    const auto start = std::chrono::steady_clock::now();
    const TDemoSummary summary = WriteDemoProject(project, objects);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
    // Only a server URI goes through HidePassword; a file path is printed as given.
    std::cout << "Wrote " << (IsServerUri(project) ? HidePassword(project) : project) << ": "
              << summary.Buildings << " buildings, " << summary.Roads
              << " roads, " << summary.Parcels << " parcels, " << summary.Greenery << " hedges, "
              << summary.Pipes << " water pipes, " << summary.Streets
              << " streets, 3 search templates in " << seconds << " s\n";
    if (trigram) {
        // A transaction of its own: the demo stays written when the server refuses the indexes.
        std::cout.flush();
        const auto indexStart = std::chrono::steady_clock::now();
        // The project is opened again here because WriteDemoProject returns only the summary
        // counts.
        auto written = TProjectDatabase::Open(project);
        const TTrigramIndexReport report = CreateTrigramIndexes(*written);
        const std::chrono::duration<double> indexTook =
            std::chrono::steady_clock::now() - indexStart;
        // The seconds buffer from the demo timing is reused for the index timing.
        std::snprintf(seconds, sizeof seconds, "%.1f", indexTook.count());
        std::cout << "Made " << TrigramIndexSummary(report) << " in " << seconds << " s\n";
    }
    return kOk;
}

}  // namespace tavra::cli
