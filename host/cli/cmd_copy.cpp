// tavra copy FROM TO [--force]: copies a whole project between a file and a server.

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "host/cli/commands.h"
#include "host/project/pg_connection.h"
#include "host/project/project_copy.h"

namespace tavra::cli {
namespace {

int CopyUsage(const std::string& problem) {
    // Prints the problem and the usage to stderr; kUsage becomes the command's result.
    std::cerr << "tavra copy: " << problem
              << "\nusage: tavra copy FROM TO [--force]\n"
                 "  FROM and TO are project files or postgresql:// URIs; an existing TO is\n"
                 "  replaced only when it is a demo project or an empty database; --force\n"
                 "  replaces any\n";
    return kUsage;
}

std::string Shown(const std::string& project) {
    // Server URIs pass through HidePassword so the summary line does not show a password.
    return IsServerUri(project) ? HidePassword(project) : project;
}

}  // namespace

int CmdCopy(const Args& args) {
    std::vector<std::string> projects;
    bool force = false;
    for (const auto& arg : args) {
        if (arg == "--force")
            force = true;
        else if (!arg.empty() && arg[0] != '-' && projects.size() < 2)
            projects.push_back(arg);
        else
            return CopyUsage("unexpected argument \"" + arg + "\"");
    }
    if (projects.size() < 2) return CopyUsage("give FROM and TO");
    // Checked before copying starts, with force passed through.
    CheckTarget(projects[1], force);

    // One line rewritten in place, and only for a person watching: a log gets none of it.
    TCopyProgress progress;
    bool shown = false;
    // Only when stderr is a terminal; the leading "\r" rewrites the same line on each call.
    if (isatty(STDERR_FILENO))
        progress = [&shown](std::int64_t done, std::int64_t total) {
            std::fprintf(stderr, "\rКопирование: %lld из %lld строк", static_cast<long long>(done),
                         static_cast<long long>(total));
            std::fflush(stderr);
            // Records that the line was drawn, so a newline ends it afterwards.
            shown = true;
        };
    TCopySummary summary;
    try {
        summary = CopyProject(projects[0], projects[1], progress);
    } catch (...) {
        // The line is ended before the error is rethrown, so the caller's message starts on a line
        // of its own.
        if (shown) std::fputc('\n', stderr);
        throw;
    }
    if (shown) std::fputc('\n', stderr);
    std::cout << "Copied " << Shown(projects[0]) << " to " << Shown(projects[1]) << ": "
              << summary.Tables << " tables, " << summary.Rows << " rows\n";
    return kOk;
}

}  // namespace tavra::cli
