/*
 * Opens the module with dlopen and fills the header's function pointers with its five exported
 * entry points. Class factories and add-on proxies are then obtained through DllGetClassObject.
 * Close drops the test's handle and then asks the dynamic loader, without loading anything new,
 * whether the library is still in the process.
 */
#include "tests/addon/loaded_module.h"

#include <dlfcn.h>

#include <stdexcept>

namespace ts::test {
namespace {

template <class F>
void Find(void* handle, const char* name, F& f) {
    void* symbol = dlsym(handle, name);
    // A missing symbol fails the whole constructor with the symbol's name, instead of leaving a
    // null entry point behind.
    if (!symbol) throw std::runtime_error(std::string("missing entry point ") + name);
    f = reinterpret_cast<F>(symbol);
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    // RTLD_NOW resolves every symbol at open, so a module with unresolved references fails here
    // rather than at its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    Find(handle_, "DllGetClassObject", DllGetClassObject);
    Find(handle_, "DllCanUnloadNow", DllCanUnloadNow);
    Find(handle_, "DllRegisterServer", DllRegisterServer);
    Find(handle_, "DllUnregisterServer", DllUnregisterServer);
    Find(handle_, "GvDllRegisterAddOn", GvDllRegisterAddOn);
}

LoadedModule::~LoadedModule() { Close(); }

ComPtr<IClassFactory> LoadedModule::Factory() {
    void* out = nullptr;
    if (DllGetClassObject(kAddOnClassId, IClassFactory::iid, &out) != S_OK || !out)
        throw std::runtime_error("no class factory");
    return ComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(out));
}

ComPtr<IGvAddOn> LoadedModule::CreateAddOn() {
    void* out = nullptr;
    if (Factory()->CreateInstance(nullptr, IGvAddOn::iid, &out) != S_OK || !out)
        throw std::runtime_error("no add-on object");
    return ComPtr<IGvAddOn>::Attach(static_cast<IGvAddOn*>(out));
}

bool LoadedModule::Close() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    return !IsLoaded(path_);
}

bool LoadedModule::IsLoaded(const std::string& path) {
    // RTLD_NOLOAD only finds a library that is already loaded. A success adds a reference, which
    // the dlclose below returns.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

}  // namespace ts::test
