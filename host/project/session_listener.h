#pragma once
// What a host session tells the host's windows (and tests): project changes and the map
// actions that add-ons ask for. Every method has an empty default; override what you need.

#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "host/project/project_records.h"

namespace tavra {

class TSessionListener {
public:
    virtual ~TSessionListener() = default;

    virtual void ProjectOpened() {}
    // Called before the project closes, while it can still be read.
    virtual void ProjectClosing() {}
    virtual void ActiveMapChanged(const std::string& /*mapId*/) {}
    // Called after the object and its semantic rows were deleted; object is the deleted row.
    virtual void MapObjectDeleted(const TMapObjectRecord& /*object*/) {}
    virtual void RectShown(const ts::TavraRect& /*rect*/, int /*mode*/) {}
    // Once per change, or once at the end of a batch (BeginUpdate ... EndUpdate).
    virtual void SelectionChanged(const std::vector<std::string>& /*selectedIds*/) {}

protected:
    TSessionListener() = default;
    TSessionListener(const TSessionListener&) = default;
    TSessionListener& operator=(const TSessionListener&) = default;
};

}  // namespace tavra
