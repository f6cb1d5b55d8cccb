// tavra register|unregister|info MODULE: runs a module's own registration entry points, or
// prints the info record of each add-on it serves.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "host/addons/loaded_addon.h"
#include "host/addons/module_library.h"
#include "host/cli/commands.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace tavra::cli {
namespace {

namespace fs = std::filesystem;

int ModuleUsage(const std::string& command, const Args& args) {
    std::cerr << "tavra " << command << ": "
              << (args.empty() ? "the module path is missing" : "too many arguments") << "\n"
              << "usage: tavra " << command << " MODULE\n";
    return kUsage;
}

void Check(ts::HRESULT code, const std::string& call, const TModuleLibrary& library) {
    if (ts::Failed(code))
        throw ts::EError(call + " of \"" + library.Path() + "\" failed (" + HResultText(code) +
                         ")");
}

// The registration entry points answer only E_FAIL; a registry file that cannot be written is
// the usual cause, and a trial write of the host's own names the file and the system's reason.
void CheckRegistration(ts::HRESULT code, const std::string& call, const TModuleLibrary& library,
                       const ts::TRegistry& registry) {
    if (!ts::Failed(code)) return;
    try {
        registry.CheckWritable();
    } catch (const ts::EError& e) {
        throw ts::EError(call + " of \"" + library.Path() + "\" failed (" + HResultText(code) +
                         "): " + e.Message());
    }
    Check(code, call, library);
}

// The entry points only answer E_FAIL for a damaged registry; reading it first names the damage
// before anything is loaded or written.
void CheckRegistry() { ts::TRegistry().KeyExists(ts::TRegistryRoot::ClassesRoot, "CLSID"); }

// Sets an environment variable for one scope.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The entry points have no way to list the classes a module serves, but its self-registration
// writes them; it runs against a scratch registry so that the user's stays untouched.
std::vector<ts::GUID> ServedClassIds(const TModuleLibrary& library) {
    std::string dir = (fs::temp_directory_path() / "tavra-info.XXXXXX").string();
    if (!mkdtemp(dir.data())) throw ts::EError("Cannot make a temporary folder in " + dir);
    struct TRemove {
        std::string dir;
        ~TRemove() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove{dir};
    const std::string scratch = dir + "/registry";
    {
        const TScopedEnv env("TAVRA_REGISTRY", scratch);
        CheckRegistration(library.RegisterServer(), "DllRegisterServer", library,
                          ts::TRegistry(scratch));
    }
    std::vector<ts::GUID> ids;
    for (const auto& name :
         ts::TRegistry(scratch).SubKeyNames(ts::TRegistryRoot::ClassesRoot, "CLSID"))
        if (const auto id = ts::ParseGuid(name)) ids.push_back(*id);
    if (ids.empty()) throw ts::EError("\"" + library.Path() + "\" serves no add-on class");
    return ids;
}

// The module records the path it was opened by, and the registry must keep naming it from any
// folder and after a link given on the command line is changed: its real, absolute path.
std::string RealModulePath(const std::string& given) {
    std::error_code ec;
    const fs::path real = fs::canonical(given, ec);
    return ec ? given : real.string();  // a missing file is named as given by Open's message
}

void PrintInfo(const ts::TGvAddOnInfo& info) {
    std::cout << "ClassId           " << ts::FormatGuid(info.ClassId) << "\n"
              << "Name              " << info.Name.Str() << "\n"
              << "Description       " << info.Description.Str() << "\n"
              << "Flags             " << info.Flags << "\n"
              << "FrameworkVersion  " << info.FrameworkVersion << "\n";
}

}  // namespace

int CmdRegister(const Args& args) {
    if (args.size() != 1) return ModuleUsage("register", args);
    CheckRegistry();
    const auto library = TModuleLibrary::Open(RealModulePath(args[0]));
    CheckRegistration(library->RegisterServer(), "DllRegisterServer", *library, ts::TRegistry());
    CheckRegistration(library->RegisterAddOn(nullptr, true), "GvDllRegisterAddOn", *library,
                      ts::TRegistry());
    std::cout << "Registered " << library->Path() << " in " << ts::TRegistry().File().string()
              << "\n";
    return kOk;
}

int CmdUnregister(const Args& args) {
    if (args.size() != 1) return ModuleUsage("unregister", args);
    CheckRegistry();
    const auto library = TModuleLibrary::Open(RealModulePath(args[0]));
    CheckRegistration(library->UnregisterServer(), "DllUnregisterServer", *library,
                      ts::TRegistry());
    std::cout << "Unregistered " << library->Path() << " from " << ts::TRegistry().File().string()
              << "\n";
    return kOk;
}

int CmdInfo(const Args& args) {
    if (args.size() != 1) return ModuleUsage("info", args);
    const auto library = TModuleLibrary::Open(RealModulePath(args[0]));
    bool first = true;
    for (const auto& classId : ServedClassIds(*library)) {
        if (!first) std::cout << "\n";
        first = false;
        PrintInfo(TLoadedAddOn::Create(library, classId)->Info());
    }
    return kOk;
}

}  // namespace tavra::cli
