#pragma once
// What the host takes from the user's environment.

#include <string>

namespace tavra {

// TAVRA_USER, else USER, else the login name of the process.
std::string CurrentUserName();
// TAVRA_SETTINGS, else $XDG_CONFIG_HOME/tavra/settings.sqlite, else
// ~/.config/tavra/settings.sqlite.
std::string DefaultSettingsPath();

}  // namespace tavra
