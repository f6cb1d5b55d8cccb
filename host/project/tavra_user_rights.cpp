#include "host/project/tavra_user_rights.h"

namespace tavra {

bool TTavraUserRights::HasRight(int right) {
    return session_->ProjectOf(generation_).HasRight(session_->UserName(), right);
}

}  // namespace tavra
