#pragma once
// Finds the add-ons registered for the host and loads them: the active class ids under
// "\Software\Varnel\GIS\AddOns" (local machine), the module path of each from
// "CLSID\{id}\InprocServer32" (classes root), then the module's entry points and class factory.
//
//   tavra::TAddOnLoader loader;                        // the user's registry
//   auto loaded = loader.LoadActive();                 // loaded.Errors: one line per failure
//   auto failed = tavra::TAddOnLoader::ConnectAll(loaded.AddOns, host);
//   ... drive loaded.AddOns[i]->AddOn() ...
//   tavra::TAddOnLoader::DisconnectAll(loaded.AddOns); // or let the objects go

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/addons/loaded_addon.h"
#include "host/addons/module_library.h"
#include "platform/registry.h"

namespace tavra {

inline constexpr char kAddOnsKey[] = "\\Software\\Varnel\\GIS\\AddOns";

class TAddOnLoader {
public:
    struct TLoadResult {
        std::vector<std::unique_ptr<TLoadedAddOn>> AddOns;  // in registry order
        std::vector<std::string> Errors;                    // one line per add-on left out
    };

    TAddOnLoader() = default;
    explicit TAddOnLoader(ts::TRegistry registry) : registry_(std::move(registry)) {}

    // Every add-on whose "Active" value is "1". An add-on that cannot be loaded is left out
    // with its message; a damaged registry raises ts::EError, as nothing can be loaded then.
    TLoadResult LoadActive();

    // One add-on by class id. Raises ts::EError with one message per way loading can fail.
    std::unique_ptr<TLoadedAddOn> Load(const ts::GUID& classId);

    // Opens a module, sharing the library with add-ons of the same file already loaded here.
    std::shared_ptr<TModuleLibrary> OpenModule(const std::string& path);

    // Connects each add-on that is not connected yet; returns the messages of those that
    // failed, which stay unconnected.
    static std::vector<std::string> ConnectAll(
        const std::vector<std::unique_ptr<TLoadedAddOn>>& addOns, ts::IGvAddOnManager* host);
    // Disconnects every connected add-on, newest first; returns the messages of failures.
    static std::vector<std::string> DisconnectAll(
        const std::vector<std::unique_ptr<TLoadedAddOn>>& addOns);

private:
    ts::TRegistry registry_;
    std::map<std::string, std::weak_ptr<TModuleLibrary>> libraries_;  // by absolute path
};

}  // namespace tavra
