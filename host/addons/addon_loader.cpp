/*
 * Loads add-ons listed in the registry. LoadActive walks the subkeys of the add-ons key, keeps
 * those whose "Active" value is "1" and whose name parses as a class id, and calls Load for each.
 * Load reads that class's module path and creates the add-on from a library opened through
 * OpenModule. OpenModule keeps only weak references, by normalised path, so add-ons from one file
 * share a library only while some add-on still holds it. Failures of single add-ons become message
 * lines and the pass goes on; ConnectAll and DisconnectAll treat the loaded list the same way.
 */
#include "host/addons/addon_loader.h"

#include <filesystem>

#include "platform/errors.h"

namespace tavra {

TAddOnLoader::TLoadResult TAddOnLoader::LoadActive() {
    TLoadResult result;
    for (const std::string& name :
         registry_.SubKeyNames(ts::TRegistryRoot::LocalMachine, kAddOnsKey)) {
        const std::string key = ts::JoinRegistryPath({kAddOnsKey, name});
        // A missing "Active" value does not equal "1", so that add-on is skipped like an inactive
        // one.
        if (registry_.ReadString(ts::TRegistryRoot::LocalMachine, key, "Active") != "1") continue;
        const auto classId = ts::ParseGuid(name);
        if (!classId) {
            result.Errors.push_back("Registry key \"" + key + "\" is not a class id");
            continue;
        }
        // Only this load is guarded; an error while listing the subkeys above leaves LoadActive.
        try {
            result.AddOns.push_back(Load(*classId));
        } catch (const ts::EError& e) {
            result.Errors.push_back(e.Message());
        }
    }
    return result;
}

std::unique_ptr<TLoadedAddOn> TAddOnLoader::Load(const ts::GUID& classId) {
    const std::string cls = ts::FormatGuid(classId);
    const std::string serverKey = ts::JoinRegistryPath({"CLSID", cls, "InprocServer32"});
    const auto path = registry_.ReadString(ts::TRegistryRoot::ClassesRoot, serverKey, "");
    if (!path)
        throw ts::EError("Add-on " + cls +
                         " is not registered: the registry has no module path in \"" + serverKey +
                         "\"");
    return TLoadedAddOn::Create(OpenModule(*path), classId);
}

std::shared_ptr<TModuleLibrary> TAddOnLoader::OpenModule(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a bad path from throwing; an empty path stays empty as its
    // key.
    const std::string key =
        path.empty() ? path : std::filesystem::absolute(path, ec).lexically_normal().string();
    // operator[] adds an empty entry for a new key; once no add-on holds the library, lock returns
    // null and the module is opened again and stored under the same key.
    if (auto library = libraries_[key].lock()) return library;
    auto library = TModuleLibrary::Open(path);
    libraries_[key] = library;
    return library;
}

std::vector<std::string> TAddOnLoader::ConnectAll(
    const std::vector<std::unique_ptr<TLoadedAddOn>>& addOns, ts::IGvAddOnManager* host) {
    std::vector<std::string> errors;
    for (const auto& addOn : addOns) {
        // Add-ons already connected are skipped, so a second call retries only those that failed.
        if (addOn->Connected()) continue;
        try {
            addOn->Connect(host);
        } catch (const ts::EError& e) {
            errors.push_back(e.Message());
        }
    }
    return errors;
}

std::vector<std::string> TAddOnLoader::DisconnectAll(
    const std::vector<std::unique_ptr<TLoadedAddOn>>& addOns) {
    std::vector<std::string> errors;
    // The list is walked from the end, so add-ons are disconnected in reverse of their loading
    // order.
    for (auto it = addOns.rbegin(); it != addOns.rend(); ++it) {
        try {
            (*it)->Disconnect();
        } catch (const ts::EError& e) {
            errors.push_back(e.Message());
        }
    }
    return errors;
}

}  // namespace tavra
