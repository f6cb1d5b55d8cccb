/*
 * Add and Select fetch the project first and ignore the mode argument.
 */
#include "host/project/tavra_selection.h"

namespace tavra {

void TTavraSelection::Add(const std::string& objectId, int) {
    session_->Project();
    session_->MapSelection().Add(objectId);
}

void TTavraSelection::Select(const std::string& objectId, int) {
    session_->Project();
    session_->MapSelection().Select(objectId);
}

}  // namespace tavra
