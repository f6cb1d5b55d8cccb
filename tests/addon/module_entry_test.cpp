// The module's entry points, class factory and proxies, driven only through dlopen.

#include <gtest/gtest.h>

#include "tests/addon/addon_test_fixture.h"
#include "tests/addon/loaded_module.h"
#include "tests/addon/test_host.h"

namespace ts::test {
namespace {

constexpr GUID kOtherClassId = MakeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");

using ModuleEntryTest = AddOnTest;

// A test host whose project stores search data with one template of this name.
ComPtr<TestHost> HostServing(const char* templateName) {
    TTemplateSearchData data;
    data.Templates.Add(std::make_unique<TSearchTemplate>())->Name = templateName;
    auto host = MakeCom<TestHost>();
    TMemoryStream image;
    data.SaveToStream(image);
    host->Serve(image.Bytes());
    return host;
}

TEST_F(ModuleEntryTest, ClassObjectIsFoundOnlyForTheAddOnClass) {
    LoadedModule module;
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(module.DllGetClassObject(kOtherClassId, IClassFactory::iid, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    // The class object is a factory, not the add-on itself.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(module.DllGetClassObject(kAddOnClassId, IGvAddOn::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(module.DllGetClassObject(kAddOnClassId, IUnknown::iid, &out), S_OK);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->Release();
}

TEST_F(ModuleEntryTest, FactoryMakesANewProxyPerRequestAllForTheOneAddOn) {
    LoadedModule module;
    const auto factory = module.Factory();

    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IStream::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IGvAddOn::iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // Refused requests leave no object behind.
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);

    const auto first = module.CreateAddOn();
    const auto second = module.CreateAddOn();
    EXPECT_NE(first.Get(), second.Get());

    // Data loaded through one proxy is what the other one publishes.
    auto host = HostServing("Улицы");
    ASSERT_EQ(first->Connect(host.Get()), S_OK);
    ComPtr<IGvMacroAttrsList> list;
    ASSERT_EQ(second->GetMacros(list.Put()), S_OK);
    std::int32_t count = 0;
    list->GetCount(count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(second->Disconnect(), S_OK);
}

TEST_F(ModuleEntryTest, CanUnloadNowOnlyWithoutLiveProxiesAndLocks) {
    LoadedModule module;
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);

    auto factory = module.Factory();
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);  // holding the factory does not count

    auto first = module.CreateAddOn();
    auto second = module.CreateAddOn();
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    first.Reset();
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    second.Reset();
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);

    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);
    // An unlock too many does not hold the module for good.
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);
}

TEST_F(ModuleEntryTest, UnloadsCleanlyAndComesBackWithFreshState) {
    {
        LoadedModule module;
        auto host = HostServing("Дома");
        auto addOn = module.CreateAddOn();
        ASSERT_EQ(addOn->Connect(host.Get()), S_OK);
        ASSERT_EQ(addOn->Disconnect(), S_OK);
        // Every reference the add-on took from the host has been given back.
        EXPECT_EQ(host->RefCount(), 1u);
        addOn.Reset();
        ASSERT_EQ(module.DllCanUnloadNow(), S_OK);
        // The module's statics (add-on, factory, server) are destroyed here.
        EXPECT_TRUE(module.Close());
    }
    LoadedModule again;
    auto host = MakeCom<TestHost>();  // answers S_FALSE: no stored data
    auto addOn = again.CreateAddOn();
    ASSERT_EQ(addOn->Connect(host.Get()), S_OK);
    ComPtr<IGvMacroAttrsList> list;
    ASSERT_EQ(addOn->GetMacros(list.Put()), S_OK);
    std::int32_t count = 0;
    list->GetCount(count);
    EXPECT_EQ(count, 2);  // the template of the first load is gone with it
    addOn->Disconnect();
}

}  // namespace
}  // namespace ts::test
