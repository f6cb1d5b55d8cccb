#pragma once
// The tavra command line: one function per command. Each prints errors on stderr with the
// message text and returns the exit status: 0 success, 1 error, 2 usage.

#include <string>
#include <vector>

namespace tavra::cli {

using Args = std::vector<std::string>;  // the arguments after the command name

inline constexpr int kOk = 0;
inline constexpr int kError = 1;
inline constexpr int kUsage = 2;

// TEMPORARY while the command files are written in parallel: a command whose file is missing
// links as null and main reports it unavailable. Removed when all commands exist.
#define TAVRA_PENDING __attribute__((weak))

TAVRA_PENDING int CmdDemo(const Args& args);        // demo PROJECT [--objects N]
TAVRA_PENDING int CmdData(const Args& args);        // data export|import|show ...
TAVRA_PENDING int CmdRegister(const Args& args);    // register MODULE
TAVRA_PENDING int CmdUnregister(const Args& args);  // unregister MODULE
TAVRA_PENDING int CmdInfo(const Args& args);        // info MODULE
TAVRA_PENDING int CmdMacros(const Args& args);      // macros PROJECT

}  // namespace tavra::cli
