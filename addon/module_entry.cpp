// The module's exported entry points and its lifetime: the add-on object is created when the
// library is loaded and destroyed, with its factory, when it is unloaded.

#include <cstdint>
#include <string>

#include "addon/com_server.h"
#include "addon/gv_addon_factory.h"
#include "addon/gv_custom_addon.h"
#include "addon/gv_module.h"
#include "addon/template_search_addon.h"
#include "platform/errors.h"
#include "platform/registry.h"

// Gives each entry point C linkage and default visibility, so that the host can find it in the
// shared library by its plain name.
#define TS_ENTRY_POINT extern "C" __attribute__((visibility("default")))

namespace ts {
namespace {

constexpr char kAddOnsKey[] = "\\Software\\Varnel\\GIS\\AddOns";
constexpr char kAppliedAddOnsKey[] = "\\Software\\Varnel\\GIS\\AppliedAddOns";
constexpr char kRegisterAddOnText[] = "Ошибка при регистрации расширения";

// Its constructor runs when the library's static objects are initialised, and its destructor runs
// when they are torn down. The add-ons are destroyed before the COM server is shut down.
struct ModuleLifetime {
    ModuleLifetime() {
        new TTemplateSearchAddOn();  // owned by the module's add-on list
    }
    ~ModuleLifetime() {
        DestroyAddOns();
        ShutDownComServer();
    }
};

const ModuleLifetime lifetime;

// Writes one key under baseKey, named by the add-on's class id. The key's default value holds the
// description, and "Active" holds "1" or "0". A failure to create the key becomes an EError
// carrying the registration message.
void RegisterAddOn(TGvCustomAddon& addon, const std::string& baseKey, bool active) {
    TGvAddOnInfo info;
    addon.GetAddOnInfo(info);
    const std::string key = JoinRegistryPath({baseKey, FormatGuid(info.ClassId)});
    TRegistry registry;
    try {
        registry.CreateKey(TRegistryRoot::LocalMachine, key);
    } catch (const EError&) {
        throw EError(kRegisterAddOnText);
    }
    registry.WriteString(TRegistryRoot::LocalMachine, key, "", info.Description.Str());
    registry.WriteString(TRegistryRoot::LocalMachine, key, "Active", active ? "1" : "0");
}

}  // namespace
}  // namespace ts

using ts::HRESULT;

TS_ENTRY_POINT HRESULT DllGetClassObject(const ts::GUID& classId, const ts::GUID& iid,
                                         void** object) {
    // *object is cleared first, so every failure after this check leaves it null.
    if (!object) return ts::E_POINTER;
    *object = nullptr;
    ts::TComServer* server = ts::ComServerIfExists();
    // The lookup uses ComServerIfExists, so when there is no server the result is
    // CLASS_E_CLASSNOTAVAILABLE.
    ts::TGvAddonFactory* factory = server ? server->FindFactory(classId) : nullptr;
    if (!factory) return ts::CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(iid, object);
}

TS_ENTRY_POINT HRESULT DllCanUnloadNow() {
    const ts::TComServer* server = ts::ComServerIfExists();
    // Unloading is allowed when no server exists, or when the server counts no live objects and no
    // locks.
    if (!server || (server->ObjectCount() == 0 && server->LockCount() == 0)) return ts::S_OK;
    return ts::S_FALSE;
}

TS_ENTRY_POINT HRESULT DllRegisterServer() {
    try {
        // Every exception becomes E_FAIL, so no exception leaves through the C entry point.
        ts::ComServer().UpdateRegistry(true);
        return ts::S_OK;
    } catch (...) {
        return ts::E_FAIL;
    }
}

TS_ENTRY_POINT HRESULT DllUnregisterServer() {
    try {
        ts::ComServer().UpdateRegistry(false);
        return ts::S_OK;
    } catch (...) {
        return ts::E_FAIL;
    }
}

TS_ENTRY_POINT HRESULT GvDllRegisterAddOn(const char* id, std::int32_t active) {
    try {
        // A non-empty id puts the keys under the applied add-ons key joined with that id. A null
        // or empty id puts them under the plain add-ons key.
        const std::string baseKey = id && *id ? ts::JoinRegistryPath({ts::kAppliedAddOnsKey, id})
                                              : std::string(ts::kAddOnsKey);
        // Keys written for earlier add-ons stay when a later one fails.
        for (auto* addon : ts::GvModule().AddOns) ts::RegisterAddOn(*addon, baseKey, active != 0);
        return ts::S_OK;
    } catch (...) {
        return ts::E_FAIL;
    }
}
