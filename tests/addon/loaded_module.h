#pragma once
// The built module opened with dlopen, reached only through its exported entry points. Closing
// it unloads the module, so each test starts from a freshly loaded one.

#include <cstdint>
#include <string>

#include "addon/interfaces/gv_framework.h"

namespace ts::test {

inline constexpr GUID kAddOnClassId = MakeGuid("{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F13}");
inline constexpr char kDescription[] = "Модуль поиска объектов по заданному шаблону";

class LoadedModule {
public:
    explicit LoadedModule(const std::string& path = TS_MODULE_PATH);
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    HRESULT (*DllGetClassObject)(const GUID&, const GUID&, void**) = nullptr;
    HRESULT (*DllCanUnloadNow)() = nullptr;
    HRESULT (*DllRegisterServer)() = nullptr;
    HRESULT (*DllUnregisterServer)() = nullptr;
    HRESULT (*GvDllRegisterAddOn)(const char*, std::int32_t) = nullptr;

    ComPtr<IClassFactory> Factory();
    // A new proxy of the add-on.
    ComPtr<IGvAddOn> CreateAddOn();
    // Unloads now; false when the library stayed in the process.
    bool Close();

    static bool IsLoaded(const std::string& path = TS_MODULE_PATH);

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace ts::test
