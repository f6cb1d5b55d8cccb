#pragma once
// The selected map objects, in the order they were selected. Changes inside a batch
// (BeginUpdate ... EndUpdate, nested) are announced once when the outermost batch ends.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tavra {

class TMapSelection {
public:
    explicit TMapSelection(std::function<void()> changed) : changed_(std::move(changed)) {}

    void BeginUpdate();
    // Raises EError without a matching BeginUpdate.
    void EndUpdate();
    void Clear();
    // Extends the selection; an ID already selected stays where it is.
    void Add(const std::string& objectId);
    // Makes the object the only selected one.
    void Select(const std::string& objectId);
    // Drops an ID (a deleted object); nothing when it was not selected.
    void Remove(const std::string& objectId);

    const std::vector<std::string>& Ids() const { return ids_; }
    bool Contains(const std::string& objectId) const { return index_.count(objectId) != 0; }

private:
    void Changed();

    std::function<void()> changed_;
    std::vector<std::string> ids_;
    std::unordered_set<std::string> index_;  // selecting a million found objects stays linear
    int depth_ = 0;
    bool pending_ = false;
};

}  // namespace tavra
