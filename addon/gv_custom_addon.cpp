/*
 * Implements the add-on base. Construction puts the object in the module's list and creates its
 * factory, and destruction undoes both. Connect queries the host for each framework interface and
 * records the host windows and title, and Disconnect clears all of it. Calls through the held
 * interfaces raise until Connect has set them. The remaining operations are empty defaults.
 */
#include "addon/gv_custom_addon.h"

#include <algorithm>

#include "addon/gv_addon_factory.h"
#include "addon/gv_module.h"
#include "addon/window_text.h"
#include "platform/errors.h"

namespace ts {
namespace {

constexpr std::size_t kTitleChars = 1024;

template <class I>
ComPtr<I> Require(IGvAddOnManager& host, const char* name) {
    void* out = nullptr;
    if (Failed(host.QueryInterface(I::iid, &out)) || !out)
        throw EError(std::string("Interface not supported: ") + name);
    return ComPtr<I>::Attach(static_cast<I*>(out));
}

}  // namespace

TGvCustomAddon::TGvCustomAddon(const GUID& classId, std::string_view name,
                               std::string_view description, std::int32_t flags) {
    info_.ClassId = classId;
    info_.Name.Assign(name);
    info_.Description.Assign(description);
    info_.Flags = flags;
    info_.FrameworkVersion = kGvFrameworkVersion;
    auto& list = GvModule().AddOns;
    list.push_back(this);
    // If the factory cannot be created, the add-on leaves the list again, so the list never keeps
    // an object whose constructor threw.
    try {
        factory_ = new TGvAddonFactory(*this);
    } catch (...) {
        list.pop_back();
        throw;
    }
}

TGvCustomAddon::~TGvCustomAddon() {
    auto& list = GvModule().AddOns;
    // Erase-remove drops every entry of this add-on, and does nothing when there is none.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (factory_) factory_->DetachAddon();
}

void TGvCustomAddon::GetAddOnInfo(TGvAddOnInfo& info) { info = info_; }

void TGvCustomAddon::Connect(IGvAddOnManager* host) {
    if (!host) throw EError("Interface not supported: IGvAddOnManager");
    auto& module = GvModule();
    // The error log is taken first, so a failure in a later host call can already be raised with
    // the host's own text.
    module.ErrorLog = Require<IGvErrorLog>(*host, "IGvErrorLog");
    AddOnManager.Set(Require<IGvAddOnManager>(*host, "IGvAddOnManager"));
    GISDatabase.Set(Require<IGvGISDatabase>(*host, "IGvGISDatabase"));
    MapProject.Set(Require<IGvMapProject>(*host, "IGvMapProject"));
    MapObjects.Set(Require<IGvMapObjects>(*host, "IGvMapObjects"));
    MapView.Set(Require<IGvMapView>(*host, "IGvMapView"));
    GeometryLib.Set(Require<IGvGeometryLib>(*host, "IGvGeometryLib"));
    Preferences.Set(Require<IGvPreferences>(*host, "IGvPreferences"));

    WindowHandle window = nullptr;
    // A failing host call raises here, leaving connected_ false while the interfaces taken so far
    // stay held.
    AddOnManager.Call(&IGvAddOnManager::GetApplicationWindow, window);
    module.ApplicationWindow = window;
    module.ApplicationTitle = WindowText(window, kTitleChars);

    WindowHandle mainWindow = nullptr;
    AddOnManager.Call(&IGvAddOnManager::GetMainWindow, mainWindow);
    module.OwnerWindow = mainWindow;

    connected_ = true;
}

void TGvCustomAddon::Disconnect() {
    connected_ = false;
    auto& module = GvModule();
    module.OwnerWindow = nullptr;
    module.ApplicationWindow = nullptr;
    module.ApplicationTitle.clear();
    AddOnManager.Reset();
    GISDatabase.Reset();
    MapProject.Reset();
    MapObjects.Reset();
    MapView.Reset();
    GeometryLib.Reset();
    Preferences.Reset();
    module.ErrorLog.Reset();
}

ComPtr<IGvMacroAttrsListImp> TGvCustomAddon::GetMacros() { return MakeCom<IGvMacroAttrsListImp>(); }

void TGvCustomAddon::ExecuteMacro(std::int32_t, std::int32_t) {}

void TGvCustomAddon::Notify(std::int32_t, IGvParamsList*) {}

bool TGvCustomAddon::GetMacroBitmap(IStream*, std::int32_t) { return false; }

}  // namespace ts
