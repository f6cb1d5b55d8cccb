#pragma once
// The tavra command line: one function per command. Each prints errors on stderr with the
// message text and returns the exit status: 0 success, 1 error, 2 usage.

#include <string>
#include <vector>

namespace tavra {
class TProjectDatabase;
struct TTrigramIndexReport;
}

namespace tavra::cli {

using Args = std::vector<std::string>;  // the arguments after the command name

inline constexpr int kOk = 0;
inline constexpr int kError = 1;
inline constexpr int kUsage = 2;

int CmdDemo(const Args& args);        // demo PROJECT [--objects N] [--force] [--trigram-indexes]
int CmdCopy(const Args& args);        // copy FROM TO [--force]
int CmdData(const Args& args);        // data export|import|show ...
int CmdRegister(const Args& args);    // register MODULE
int CmdUnregister(const Args& args);  // unregister MODULE
int CmdInfo(const Args& args);        // info MODULE
int CmdMacros(const Args& args);      // macros PROJECT
int CmdSearch(const Args& args);      // search PROJECT TEMPLATE [FIELD=VALUE ...]
int CmdRights(const Args& args);      // rights PROJECT | rights grant|revoke PROJECT USER
int CmdIndex(const Args& args);       // index PROJECT [--drop]
int CmdGui(const Args& args);         // gui PROJECT
int CmdScreenshot(const Args& args);  // screenshot PROJECT DIR

// Raises EError when project names something that demo or copy must not replace: a folder,
// or without force a project that is not the demo or a non-empty server database. Checked
// before anything is written, so that a mistyped name loses no one's project.
void CheckTarget(const std::string& project, bool force);

// The add-on loads damaged search data as no templates without a word; the commands that load
// it say so with this line. Empty when the data is whole or the project has none.
std::string SearchDataDamage(TProjectDatabase& project);

// "N trigram indexes on M tables (K made now, L already there)".
std::string TrigramIndexSummary(const TTrigramIndexReport& report);

}  // namespace tavra::cli
