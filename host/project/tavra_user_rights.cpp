#include "host/project/tavra_user_rights.h"

namespace tavra {

bool TTavraUserRights::HasRight(int right) {
    TProjectDatabase& project = session_->ProjectOf(generation_);
    // On a server the user is whoever the connection logged in as, not the desktop's login.
    const std::optional<std::string> sessionUser = project.SessionUser();
    return project.HasRight(sessionUser ? *sessionUser : session_->UserName(), right);
}

}  // namespace tavra
