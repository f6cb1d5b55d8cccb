#include "host/project/tavra_user_rights.h"

namespace tavra {

bool TTavraUserRights::HasRight(int right) {
    TProjectDatabase& project = session_->ProjectOf(generation_);
    // On a server the user is whoever the connection logged in as, not the desktop's login.
    return project.HasRight(project.SessionUser().value_or(session_->UserName()), right);
}

}  // namespace tavra
