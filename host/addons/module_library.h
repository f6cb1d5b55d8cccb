#pragma once
// An add-on module opened with dlopen, with its five entry points. The library is unloaded only
// when the module's DllCanUnloadNow agrees; otherwise it stays loaded until the process ends, so
// an object the module made can never outlive its code.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/guid.h"
#include "platform/hresult.h"

namespace tavra {

class TModuleLibrary {
public:
    // Raises ts::EError with one line for each way it can fail: no such file, not a loadable
    // shared object, an entry point missing.
    static std::shared_ptr<TModuleLibrary> Open(const std::string& path);

    TModuleLibrary(const TModuleLibrary&) = delete;
    TModuleLibrary& operator=(const TModuleLibrary&) = delete;
    ~TModuleLibrary();

    // The path as given to Open, made absolute.
    const std::string& Path() const { return path_; }

    ts::HRESULT GetClassObject(const ts::GUID& classId, const ts::GUID& iid, void** object) const;
    ts::HRESULT CanUnloadNow() const;
    ts::HRESULT RegisterServer() const;
    ts::HRESULT UnregisterServer() const;
    // id null or empty: the add-on keys common to all applications.
    ts::HRESULT RegisterAddOn(const char* id, bool active) const;

private:
    using GetClassObjectFn = ts::HRESULT (*)(const ts::GUID&, const ts::GUID&, void**);
    using NoArgumentFn = ts::HRESULT (*)();
    using RegisterAddOnFn = ts::HRESULT (*)(const char*, std::int32_t);

    TModuleLibrary() = default;

    std::string path_;
    void* handle_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
    NoArgumentFn canUnloadNow_ = nullptr;
    NoArgumentFn registerServer_ = nullptr;
    NoArgumentFn unregisterServer_ = nullptr;
    RegisterAddOnFn registerAddOn_ = nullptr;
};

}  // namespace tavra
