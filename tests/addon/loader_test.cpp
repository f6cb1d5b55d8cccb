// The host's add-on loader against the test's registry file, the built module and broken
// module fixtures.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "host/addons/addon_loader.h"
#include "platform/errors.h"
#include "tests/addon/addon_test_fixture.h"
#include "tests/addon/loaded_module.h"
#include "tests/addon/test_host.h"

namespace ts::test {
namespace {

using tavra::TAddOnLoader;
using tavra::TModuleLibrary;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kOtherId[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

class LoaderTest : public AddOnTest {
protected:
    // Through the module's own entry points, as `tavra register` does.
    void RegisterModule(bool active = true) {
        const auto library = TModuleLibrary::Open(TS_MODULE_PATH);
        ASSERT_EQ(library->RegisterServer(), S_OK);
        ASSERT_EQ(library->RegisterAddOn(nullptr, active), S_OK);
    }
    void AddAddOnKey(const std::string& name, const char* active) {
        Registry().WriteString(TRegistryRoot::LocalMachine,
                               JoinRegistryPath({tavra::kAddOnsKey, name}), "Active", active);
    }
    void AddServer(const std::string& classId, const std::string& path) {
        Registry().WriteString(TRegistryRoot::ClassesRoot,
                               JoinRegistryPath({"CLSID", classId, "InprocServer32"}), "", path);
    }
};

TEST_F(LoaderTest, FindsCreatesConnectsAndReleasesARegisteredAddOn) {
    RegisterModule();
    auto host = MakeCom<TestHost>();
    const std::uint32_t hostRefs = host->RefCount();
    {
        TAddOnLoader loader;
        auto loaded = loader.LoadActive();
        EXPECT_THAT(loaded.Errors, IsEmpty());
        ASSERT_EQ(loaded.AddOns.size(), 1u);
        const auto& addOn = *loaded.AddOns[0];
        EXPECT_EQ(addOn.ClassId(), kAddOnClassId);
        EXPECT_EQ(addOn.Library().Path(), TS_MODULE_PATH);
        EXPECT_EQ(addOn.Info().Name.Str(), "Поиск по шаблону");
        EXPECT_TRUE(LoadedModule::IsLoaded());

        EXPECT_THAT(TAddOnLoader::ConnectAll(loaded.AddOns, host.Get()), IsEmpty());
        EXPECT_TRUE(addOn.Connected());
        EXPECT_EQ(host->StreamNamesRead.size(), 1u);
        EXPECT_THAT(TAddOnLoader::DisconnectAll(loaded.AddOns), IsEmpty());
        EXPECT_FALSE(addOn.Connected());
        EXPECT_EQ(host->RefCount(), hostRefs);
    }
    // The last object is gone and the module agreed to be unloaded.
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

TEST_F(LoaderTest, InactiveAddOnsAreSkippedSilently) {
    RegisterModule(false);
    AddAddOnKey(kOtherId, "yes");  // only "1" is active
    Registry().WriteString(
        TRegistryRoot::LocalMachine,
        JoinRegistryPath({tavra::kAddOnsKey, "{11111111-2222-3333-4444-555555555555}"}), "",
        "no Active value");
    const auto loaded = TAddOnLoader().LoadActive();
    EXPECT_THAT(loaded.AddOns, IsEmpty());
    EXPECT_THAT(loaded.Errors, IsEmpty());
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

TEST_F(LoaderTest, EachWayLoadingFailsHasItsOwnMessage) {
    const std::string textFile = (dir_ / "notes.so").string();
    std::ofstream(textFile) << "not a shared object\n";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::string> parts;  // of the one message
    };
    const Case cases[] = {
        {"NotRegistered",
         [&] { AddAddOnKey(kOtherId, "1"); },
         {"Add-on " + std::string(kOtherId) + " is not registered", "InprocServer32"}},
        {"MissingFile",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, (dir_ / "gone.so").string());
         },
         {"Add-on module \"" + (dir_ / "gone.so").string() + "\" does not exist"}},
        {"NotASharedObject",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, textFile);
         },
         {"\"" + textFile + "\" is not a loadable shared object: "}},
        {"NoEntryPoints",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_PLAIN_LIBRARY_PATH);
         },
         {"\"" TS_PLAIN_LIBRARY_PATH "\" is not an add-on module: it does not export "
          "DllGetClassObject"}},
        {"ClassNotServed",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_MODULE_PATH);
         },
         {"Add-on module \"" TS_MODULE_PATH "\" does not serve class " + std::string(kOtherId)}},
        {"NotAnAddOn",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_WRONG_INTERFACE_MODULE_PATH);
         },
         {"Class " + std::string(kOtherId) +
          " of \"" TS_WRONG_INTERFACE_MODULE_PATH "\" does not implement IGvAddOn"}},
        {"KeyIsNoClassId",
         [&] { AddAddOnKey("Editor", "1"); },
         {"Registry key \"\\Software\\Varnel\\GIS\\AddOns\\Editor\" is not a class id"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(registryFile_);
        c.setUp();
        const auto loaded = TAddOnLoader().LoadActive();
        EXPECT_THAT(loaded.AddOns, IsEmpty());
        ASSERT_EQ(loaded.Errors.size(), 1u);
        for (const auto& part : c.parts) EXPECT_THAT(loaded.Errors[0], HasSubstr(part));
        EXPECT_EQ(loaded.Errors[0].find('\n'), std::string::npos);
    }
    // Nothing that failed stays loaded.
    EXPECT_FALSE(LoadedModule::IsLoaded());
    EXPECT_FALSE(LoadedModule::IsLoaded(TS_WRONG_INTERFACE_MODULE_PATH));
}

TEST_F(LoaderTest, ABrokenAddOnDoesNotKeepTheOthersFromLoading) {
    AddAddOnKey(kOtherId, "1");  // sorts before the real class id
    RegisterModule();
    const auto loaded = TAddOnLoader().LoadActive();
    ASSERT_EQ(loaded.AddOns.size(), 1u);
    EXPECT_EQ(loaded.AddOns[0]->ClassId(), kAddOnClassId);
    ASSERT_EQ(loaded.Errors.size(), 1u);
    EXPECT_THAT(loaded.Errors[0], HasSubstr("is not registered"));
}

TEST_F(LoaderTest, ADamagedRegistryStopsLoadingWithItsMessage) {
    std::ofstream(registryFile_) << "Tavra Registry 1\nsomething else\n";
    try {
        TAddOnLoader().LoadActive();
        FAIL() << "no error";
    } catch (const EError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("is damaged (line 2"));
    }
}

TEST_F(LoaderTest, AFailedConnectLeavesTheAddOnUnconnectedAndTheHostWhole) {
    RegisterModule();
    auto loaded = TAddOnLoader().LoadActive();
    ASSERT_EQ(loaded.AddOns.size(), 1u);
    auto host = MakeCom<TestHost>();
    host->Missing = IGvMapView::iid;
    const std::uint32_t hostRefs = host->RefCount();
    const auto errors = TAddOnLoader::ConnectAll(loaded.AddOns, host.Get());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Connect failed (0x80004005)"));
    EXPECT_FALSE(loaded.AddOns[0]->Connected());
    // The add-on reported the reason itself, and handed back what it had taken.
    ASSERT_EQ(host->Reports.size(), 1u);
    EXPECT_EQ(host->Reports[0].Text, "Interface not supported: IGvMapView");
    EXPECT_EQ(host->RefCount(), hostRefs);
}

TEST_F(LoaderTest, TheLibraryStaysWhileAnyObjectItMadeLives) {
    RegisterModule();
    ComPtr<IGvAddOn> kept;
    {
        TAddOnLoader loader;
        auto addOn = loader.Load(kAddOnClassId);
        // One file, one library, however it is named.
        EXPECT_EQ(loader.OpenModule(TS_MODULE_PATH).get(), &addOn->Library());
        const std::string dotted = std::filesystem::path(TS_MODULE_PATH).parent_path().string() +
                                   "/./" +
                                   std::filesystem::path(TS_MODULE_PATH).filename().string();
        EXPECT_EQ(loader.OpenModule(dotted).get(), &addOn->Library());
        kept = ComPtr<IGvAddOn>(&addOn->AddOn());
    }
    // The module said it could not be unloaded, so it was not.
    ASSERT_TRUE(LoadedModule::IsLoaded());
    TGvAddOnInfo info;
    EXPECT_EQ(kept->GetAddOnInfo(info), S_OK);
    kept.Reset();
    // The loader gave up its handle for good; close it here so later tests load afresh.
    void* handle = dlopen(TS_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    dlclose(handle);
    dlclose(handle);
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

}  // namespace
}  // namespace ts::test
