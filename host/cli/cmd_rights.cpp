// tavra rights: lists the project's users and their rights, and gives or takes the database
// administrator right, which the search add-on can require for editing its templates.

#include <iostream>
#include <sstream>

#include "addon/interfaces/tavra_automation.h"
#include "host/cli/commands.h"
#include "host/project/project_database.h"

namespace tavra::cli {
namespace {

// This is the only right that grant and revoke change; any other code is only listed.
constexpr int kAdministrator = ts::ITavraUserRights::kDatabaseAdministrator;

constexpr char kRightsUsage[] =
    "usage: tavra rights PROJECT\n"
    "       tavra rights grant PROJECT USER\n"
    "       tavra rights revoke PROJECT USER\n";

int RightsUsage(const std::string& problem) {
    std::cerr << "tavra rights: " << problem << "\n" << kRightsUsage;
    return kUsage;
}

// The administrator code is printed with a label after the number; any other code is printed as
// the bare number.
std::string RightText(int code) {
    return code == kAdministrator ? std::to_string(code) + " (database administrator)"
                                  : std::to_string(code);
}

// Builds the whole listing in memory and prints it after Users() has returned. Each user shows the
// full name when there is one, a note when the user is not Listed, and either "no rights" or the
// comma-separated codes.
int List(const std::string& projectPath) {
    auto project = TProjectDatabase::Open(projectPath);
    const auto users = project->Users();
    std::ostringstream out;
    out << "Users of " << projectPath << " (" << users.size() << "):\n";
    for (const TUserRecord& user : users) {
        out << "  " << user.Name;
        if (!user.FullName.empty()) out << " \"" << user.FullName << "\"";
        if (!user.Listed) out << " (not in tavra_users)";
        out << ": ";
        if (user.Rights.empty()) out << "no rights";
        for (std::size_t i = 0; i < user.Rights.size(); ++i)
            out << (i ? ", " : "") << RightText(user.Rights[i]);
        out << "\n";
    }
    std::cout << out.str();
    return kOk;
}

// SetRight reports whether anything changed, and that choice picks one of four wordings plus
// "nothing changed". After a revoke, HasRight is asked again, because the right can survive the
// revoke.
int Set(const std::string& projectPath, const std::string& user, bool granted) {
    auto project = TProjectDatabase::Open(projectPath);
    const bool changed = project->SetRight(user, kAdministrator, granted);
    const std::string right = "right " + RightText(kAdministrator);
    if (granted)
        std::cout << user << (changed ? " now holds " : " already holds ") << right;
    else
        std::cout << user << (changed ? " no longer holds " : " did not hold ") << right;
    std::cout << " in " << projectPath << (changed ? "" : "; nothing changed") << "\n";
    // On a server a superuser, or a member of another role, still holds it.
    if (!granted && project->HasRight(user, kAdministrator))
        std::cout << user << " still holds " << right
                  << " as a superuser or through another role on the server\n";
    return kOk;
}

}  // namespace

// A first word of "grant" or "revoke" needs exactly PROJECT and a non-empty USER. Any other first
// word is taken as the project to list, alone.
int CmdRights(const Args& args) {
    if (args.empty()) return RightsUsage("no PROJECT given");
    const std::string& first = args[0];
    if (first == "grant" || first == "revoke") {
        if (args.size() != 3) return RightsUsage(first + " takes PROJECT and USER");
        if (args[2].empty()) return RightsUsage("USER is empty");
        return Set(args[1], args[2], first == "grant");
    }
    // Reaching here with a size other than 1 means at least two arguments, so args[1] exists.
    if (args.size() != 1) return RightsUsage("unexpected argument \"" + args[1] + "\"");
    return List(first);
}

}  // namespace tavra::cli
