// tavra: the reference host's command line.

#include <cstring>
#include <iostream>
#include <map>

#include "host/cli/commands.h"
#include "platform/locale_rules.h"

namespace {

// Pairs a command's handler with the usage line that Usage() lists.
struct Command {
    int (*run)(const tavra::cli::Args&);
    const char* usage;
};

// Built once, on the first call. Being a std::map, it keeps the commands sorted by name, so
// Usage() lists them alphabetically.
const std::map<std::string, Command>& Commands() {
    using namespace tavra::cli;
    static const std::map<std::string, Command> commands = {
        {"demo",
         {CmdDemo,
          "demo PROJECT [--objects N] [--force] [--trigram-indexes]  write the demo city project "
          "(over a file that is not a demo project only with --force)"}},
        {"copy",
         {CmdCopy,
          "copy FROM TO [--force]        copy a whole project between a file and a server"}},
        {"data",
         {CmdData,
          "data export [--json] PROJECT FILE | data import PROJECT FILE | data show PROJECT"}},
        {"register", {CmdRegister, "register MODULE               register an add-on module"}},
        {"unregister", {CmdUnregister, "unregister MODULE             remove a module's registration"}},
        {"info", {CmdInfo, "info MODULE                   print the add-on info record"}},
        {"macros", {CmdMacros, "macros PROJECT                list the macros of the registered add-ons"}},
        {"search", {CmdSearch, "search PROJECT TEMPLATE [FIELD=VALUE ...] [--explain|--count]"}},
        {"rights",
         {CmdRights, "rights PROJECT | rights grant|revoke PROJECT USER   database administrators"}},
        {"index",
         {CmdIndex,
          "index PROJECT [--drop]        trigram indexes for LIKE searches on a server project"}},
        {"gui", {CmdGui, "gui PROJECT                   open the project in the host's window"}},
        {"screenshot",
         {CmdScreenshot, "screenshot PROJECT DIR        pictures of the host window, offscreen"}},
    };
    return commands;
}

// Lists every command's usage line on stderr and returns kUsage (2), the status for a missing or
// unknown command.
int Usage() {
    std::cerr << "usage: tavra COMMAND [ARGS]\n";
    for (const auto& [name, command] : Commands()) std::cerr << "  tavra " << command.usage << "\n";
    return tavra::cli::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Upper-casing and comparisons follow the user's locale (LANG and friends).
    const char* lang = std::getenv("LC_ALL");
    // LC_ALL takes precedence over LANG, and an empty variable counts as unset. With neither set,
    // the locale is left unchanged.
    if (!lang || !*lang) lang = std::getenv("LANG");
    if (lang && *lang) ts::SetLocaleName(lang);

    if (argc < 2) return Usage();
    // Names match exactly and case-sensitively against the map's keys.
    const auto it = Commands().find(argv[1]);
    if (it == Commands().end()) return Usage();
    try {
        // The handler gets the arguments after the command name, and its own return value becomes
        // the exit status.
        return it->second.run(tavra::cli::Args(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return tavra::cli::kError;
    }
}
