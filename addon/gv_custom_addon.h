#pragma once
// Base of the module's add-on objects: the add-on's identity, the host interfaces it holds while
// connected, and empty defaults for the operations the host calls. Errors are exceptions here;
// the proxy turns them into result codes.

#include <cstdint>
#include <string_view>

#include "addon/gv_macro_attrs_list_imp.h"
#include "addon/host_interface.h"
#include "addon/interfaces/gv_framework.h"

namespace ts {

class TGvAddonFactory;

inline constexpr std::int32_t kGvFrameworkVersion = 260;

class TGvCustomAddon {
public:
    // Joins the module's add-on list and creates the add-on's class factory.
    TGvCustomAddon(const GUID& classId, std::string_view name, std::string_view description,
                   std::int32_t flags);
    TGvCustomAddon(const TGvCustomAddon&) = delete;
    TGvCustomAddon& operator=(const TGvCustomAddon&) = delete;
    // Leaves the module's add-on list and detaches from the factory.
    virtual ~TGvCustomAddon();

    const GUID& ClassId() const { return info_.ClassId; }
    const ShortString<31>& Name() const { return info_.Name; }
    const ShortString<63>& Description() const { return info_.Description; }
    TGvAddonFactory* Factory() const { return factory_; }
    bool Connected() const { return connected_; }

    virtual void GetAddOnInfo(TGvAddOnInfo& info);
    // Takes the host's eight framework interfaces and its windows.
    virtual void Connect(IGvAddOnManager* host);
    virtual void Disconnect();
    // A new, empty list.
    virtual ComPtr<IGvMacroAttrsListImp> GetMacros();
    virtual void ExecuteMacro(std::int32_t id, std::int32_t param);
    virtual void Notify(std::int32_t code, IGvParamsList* params);
    // True when a bitmap was written to dest.
    virtual bool GetMacroBitmap(IStream* dest, std::int32_t id);

protected:
    THostInterface<IGvAddOnManager> AddOnManager;
    THostInterface<IGvGISDatabase> GISDatabase;
    THostInterface<IGvMapProject> MapProject;
    THostInterface<IGvMapObjects> MapObjects;
    THostInterface<IGvMapView> MapView;
    THostInterface<IGvGeometryLib> GeometryLib;
    THostInterface<IGvPreferences> Preferences;

private:
    friend class TGvAddonFactory;  // clears factory_ when it is destroyed first

    TGvAddOnInfo info_;
    TGvAddonFactory* factory_ = nullptr;
    bool connected_ = false;
};

}  // namespace ts
