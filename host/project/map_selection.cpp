/*
 * Keeps the selected IDs in a vector for order and a set for membership, and calls the change
 * callback once per effective change or once per outermost batch.
 */
#include "host/project/map_selection.h"

#include <algorithm>

#include "platform/errors.h"

namespace tavra {

void TMapSelection::BeginUpdate() { ++depth_; }

void TMapSelection::EndUpdate() {
    if (depth_ == 0) throw ts::EError("Selection: EndUpdate without BeginUpdate");
    // Only the outermost EndUpdate fires, and only when something changed: BeginUpdate twice, Add,
    // EndUpdate, EndUpdate calls the callback once, at the second EndUpdate.
    if (--depth_ == 0 && pending_) {
        pending_ = false;
        changed_();
    }
}

void TMapSelection::Clear() {
    if (ids_.empty()) return;
    ids_.clear();
    index_.clear();
    Changed();
}

void TMapSelection::Add(const std::string& objectId) {
    if (!index_.insert(objectId).second) return;
    ids_.push_back(objectId);
    Changed();
}

void TMapSelection::Select(const std::string& objectId) {
    if (ids_.size() == 1 && ids_.front() == objectId) return;
    ids_.assign(1, objectId);
    index_.clear();
    index_.insert(objectId);
    Changed();
}

void TMapSelection::Remove(const std::string& objectId) {
    if (index_.erase(objectId) == 0) return;
    ids_.erase(std::find(ids_.begin(), ids_.end(), objectId));
    Changed();
}

void TMapSelection::Changed() {
    if (depth_ > 0)
        pending_ = true;
    else
        changed_();
}

}  // namespace tavra
