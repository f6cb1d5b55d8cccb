#pragma once
// What the administration dialogs and the metadata utilities reach the host through: the
// add-on's framework interfaces while it is connected and the host's automation model. The
// add-on object is the one real implementation; tests may put one over a host session.

#include "addon/interfaces/gv_framework.h"
#include "addon/interfaces/tavra_automation.h"

namespace ts {

class TAddOnContext {
public:
    virtual ~TAddOnContext() = default;

    // Raise when the add-on is not connected.
    virtual IGvGISDatabase& GISDatabase() const = 0;
    virtual IGvMapProject& MapProject() const = 0;
    // A success code comes back as it is; a failure raises EHResultError with the host's text.
    virtual HRESULT CheckResult(HRESULT code) const = 0;
    // The host's automation model; raises when the host does not offer it.
    virtual ComPtr<ITavraApplication> Application() const = 0;
};

}  // namespace ts
