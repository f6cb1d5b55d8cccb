/*
 * Passes each read and write to the session's settings store under the session's user name, with
 * scope and key unchanged.
 */
#include "host/project/tavra_settings.h"

namespace tavra {

std::string TTavraSettings::ReadString(int scope, int, const std::string& key) {
    return session_->SettingsStore().Read(session_->UserName(), scope, key);
}

void TTavraSettings::WriteString(int scope, int, const std::string& key, const std::string& text) {
    session_->SettingsStore().Write(session_->UserName(), scope, key, text);
}

}  // namespace tavra
