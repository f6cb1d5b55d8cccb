#include "host/addons/module_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/errors.h"

namespace tavra {
namespace {

// dlerror starts with the path, which the caller's message already names.
std::string LoadFailure(const std::string& path) {
    const char* error = dlerror();
    std::string reason = error ? error : "unknown reason";
    const std::string prefix = path + ": ";
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    return reason;
}

}  // namespace

std::shared_ptr<TModuleLibrary> TModuleLibrary::Open(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        throw ts::EError("Add-on module \"" + path + "\" does not exist");
    std::shared_ptr<TModuleLibrary> library(new TModuleLibrary());
    // Absolute, so that dlopen never searches the library path for a bare file name.
    library->path_ = std::filesystem::absolute(path).lexically_normal().string();
    library->handle_ = dlopen(library->path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle_)
        throw ts::EError("\"" + path +
                         "\" is not a loadable shared object: " + LoadFailure(library->path_));

    auto find = [&](const char* name) {
        void* symbol = dlsym(library->handle_, name);
        if (!symbol)
            throw ts::EError("\"" + path + "\" is not an add-on module: it does not export " +
                             name);
        return symbol;
    };
    // Function pointers from dlsym: the platform guarantees the conversion.
    library->getClassObject_ = reinterpret_cast<GetClassObjectFn>(find("DllGetClassObject"));
    library->canUnloadNow_ = reinterpret_cast<NoArgumentFn>(find("DllCanUnloadNow"));
    library->registerServer_ = reinterpret_cast<NoArgumentFn>(find("DllRegisterServer"));
    library->unregisterServer_ = reinterpret_cast<NoArgumentFn>(find("DllUnregisterServer"));
    library->registerAddOn_ = reinterpret_cast<RegisterAddOnFn>(find("GvDllRegisterAddOn"));
    return library;
}

TModuleLibrary::~TModuleLibrary() {
    if (!handle_) return;
    // Without its entry point (a library that failed to open) nothing of it can be alive.
    if (!canUnloadNow_ || canUnloadNow_() == ts::S_OK) dlclose(handle_);
}

ts::HRESULT TModuleLibrary::GetClassObject(const ts::GUID& classId, const ts::GUID& iid,
                                           void** object) const {
    return getClassObject_(classId, iid, object);
}

ts::HRESULT TModuleLibrary::CanUnloadNow() const { return canUnloadNow_(); }

ts::HRESULT TModuleLibrary::RegisterServer() const { return registerServer_(); }

ts::HRESULT TModuleLibrary::UnregisterServer() const { return unregisterServer_(); }

ts::HRESULT TModuleLibrary::RegisterAddOn(const char* id, bool active) const {
    return registerAddOn_(id, active ? 1 : 0);
}

}  // namespace tavra
