#pragma once
// The class factory of an add-on: every creation request makes a new TGvAddonProxy bound to the
// one add-on object. The add-on and its factory refer to each other; whichever is destroyed first
// detaches the other, and a factory destroyed while still attached destroys its add-on.

#include <string>

#include "addon/interfaces/gv_framework.h"

namespace ts {

class TGvCustomAddon;

class TGvAddonFactory final : public ComObject<IClassFactory> {
public:
    // Registers with the module's COM server, which keeps a reference until it shuts down.
    explicit TGvAddonFactory(TGvCustomAddon& addon);

    HRESULT CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object) override;
    HRESULT LockServer(std::int32_t lock) override;

    TGvCustomAddon* Addon() const { return addon_; }
    const GUID& ClassId() const { return classId_; }
    const std::string& Description() const { return description_; }

    // Called by the add-on's destructor.
    void DetachAddon() { addon_ = nullptr; }

    // The in-process server keys under the classes root: the class with its description and the
    // module path. No threading model and no program id are written.
    void UpdateRegistry(bool registering) const;

private:
    ~TGvAddonFactory() override;

    TGvCustomAddon* addon_;
    GUID classId_;
    std::string description_;
};

}  // namespace ts
