// tavra index PROJECT [--drop]: trigram indexes on the text columns of a server project, which
// let the server answer the add-on's LIKE '%...%' conditions from an index.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>

#include "host/cli/commands.h"
#include "host/project/project_database.h"
#include "host/project/trigram_indexes.h"

namespace tavra::cli {
namespace {

// Prints the problem and then the usage text to stderr, and returns kUsage for the caller to
// return.
int IndexUsage(const std::string& problem) {
    std::cerr << "tavra index: " << problem
              << "\nusage: tavra index PROJECT [--drop]\n"
                 "  PROJECT is a postgresql:// URI; makes a trigram index (pg_trgm) on every text\n"
                 "  column of its semantic and lookup tables; --drop removes them again\n";
    return kUsage;
}

// Formats the time since start to one decimal, for example 2.345 seconds as "2.3 s".
std::string SecondsText(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", took.count());
    return text;
}

}  // namespace

// Counts distinct tables through the set, and counts made indexes against the rest. For example,
// three indexes on tables a, a and b with one made give "3 trigram indexes on 2 tables (1 made
// now, 2 already there)". cmd_demo prints this same text after --trigram-indexes.
std::string TrigramIndexSummary(const TTrigramIndexReport& report) {
    std::set<std::string> tables;
    int made = 0;
    for (const TTrigramIndex& index : report.Indexes) {
        tables.insert(index.Table);
        made += index.Made ? 1 : 0;
    }
    return std::to_string(report.Indexes.size()) + " trigram indexes on " +
           std::to_string(tables.size()) + " tables (" + std::to_string(made) + " made now, " +
           std::to_string(static_cast<int>(report.Indexes.size()) - made) + " already there)";
}

// --drop may appear anywhere among the arguments. Only one project word is accepted; a second one,
// or any other dash word, is a usage error.
int CmdIndex(const Args& args) {
    std::string projectPath;
    bool drop = false;
    for (const std::string& arg : args) {
        if (arg == "--drop")
            drop = true;
        else if (projectPath.empty() && !arg.empty() && arg[0] != '-')
            projectPath = arg;
        else
            return IndexUsage("unexpected argument \"" + arg + "\"");
    }
    if (projectPath.empty()) return IndexUsage("no PROJECT given");

    // The project is opened before start is taken, so connecting is not part of the reported time.
    auto project = TProjectDatabase::Open(projectPath);
    const auto start = std::chrono::steady_clock::now();
    // Output is gathered and printed only once the create or drop has returned, so a throw partway
    // through prints no partial listing.
    std::ostringstream out;
    if (drop) {
        const int dropped = DropTrigramIndexes(*project);
        out << project->Path() << ": "
            << (dropped ? std::to_string(dropped) + " trigram indexes dropped"
                        : std::string("no trigram indexes to drop"))
            << "\n";
    } else {
        const TTrigramIndexReport report = CreateTrigramIndexes(*project);
        for (const TTrigramIndex& index : report.Indexes)
            out << "  " << index.Table << "." << index.Column << ": " << index.Name
                << (index.Made ? ", made" : ", already there") << "\n";
        // Skipped tables are reported with their reason but still end in kOk.
        for (const TSkippedTable& skipped : report.Skipped)
            out << "  skipped " << skipped.Table << ": " << skipped.Reason << "\n";
        out << project->Path() << ": " << TrigramIndexSummary(report) << " in "
            << SecondsText(start) << "\n";
    }
    std::cout << out.str();
    return kOk;
}

}  // namespace tavra::cli
