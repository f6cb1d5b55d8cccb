/*
 * Reads the user name and the settings database path from environment variables, falling back to
 * the password database entry of the process's user.
 */
#include "host/project/host_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tavra {
namespace {

// An unset variable and one set to an empty value both come back as an empty string, so callers
// treat them alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string CurrentUserName() {
    for (const char* name : {"TAVRA_USER", "USER"})
        if (auto value = Env(name); !value.empty()) return value;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return "user";
}

std::string DefaultSettingsPath() {
    if (auto path = Env("TAVRA_SETTINGS"); !path.empty()) return path;
    if (auto config = Env("XDG_CONFIG_HOME"); !config.empty())
        return config + "/tavra/settings.sqlite";
    std::string home = Env("HOME");
    if (home.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    return home + "/.config/tavra/settings.sqlite";
}

}  // namespace tavra
