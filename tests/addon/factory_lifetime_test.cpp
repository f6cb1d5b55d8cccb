// The add-on object and its class factory refer to each other; at module unload either may go
// first. Tested on the add-on classes directly, with an add-on of the test's own.

#include <gtest/gtest.h>

#include "addon/com_server.h"
#include "addon/gv_addon_factory.h"
#include "addon/gv_custom_addon.h"
#include "addon/gv_module.h"

namespace ts {
namespace {

constexpr GUID kClassId = MakeGuid("{0F0F0F0F-1111-2222-3333-444444444444}");

class CountingAddOn final : public TGvCustomAddon {
public:
    explicit CountingAddOn(int& destroyed)
        : TGvCustomAddon(kClassId, "Счётчик", "Проверка", 0), destroyed_(destroyed) {}
    ~CountingAddOn() override { ++destroyed_; }

private:
    int& destroyed_;
};

class AddOnAndFactory : public testing::Test {
protected:
    void TearDown() override {
        DestroyAddOns();
        ShutDownComServer();
    }
    int destroyed_ = 0;
};

TEST_F(AddOnAndFactory, DestroyingTheAddOnFirstDetachesTheFactory) {
    auto* addOn = new CountingAddOn(destroyed_);
    ComPtr<TGvAddonFactory> factory(addOn->Factory());
    ASSERT_NE(factory.Get(), nullptr);
    EXPECT_EQ(ComServer().FindFactory(kClassId), factory.Get());
    EXPECT_EQ(factory->Addon(), addOn);

    DestroyAddOns();  // as at unload, the add-on goes first
    EXPECT_EQ(destroyed_, 1);
    EXPECT_EQ(factory->Addon(), nullptr);
    EXPECT_TRUE(GvModule().AddOns.empty());
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IGvAddOn::iid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);

    factory.Reset();
    ShutDownComServer();  // releases the factory, which has no add-on left to destroy
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(AddOnAndFactory, DestroyingTheFactoryFirstDestroysTheAddOnOnce) {
    new CountingAddOn(destroyed_);
    ASSERT_EQ(GvModule().AddOns.size(), 1u);
    ShutDownComServer();  // the server held the factory's only reference
    EXPECT_EQ(destroyed_, 1);
    EXPECT_TRUE(GvModule().AddOns.empty());
    DestroyAddOns();
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(AddOnAndFactory, AProxyThatOutlivesItsAddOnAnswersEFail) {
    auto* addOn = new CountingAddOn(destroyed_);
    void* out = nullptr;
    ASSERT_EQ(addOn->Factory()->CreateInstance(nullptr, IGvAddOn::iid, &out), S_OK);
    auto proxy = ComPtr<IGvAddOn>::Attach(static_cast<IGvAddOn*>(out));
    TGvAddOnInfo info;
    EXPECT_EQ(proxy->GetAddOnInfo(info), S_OK);
    EXPECT_EQ(info.Name.Str(), "Счётчик");
    EXPECT_EQ(ComServer().ObjectCount(), 1);

    delete addOn;
    EXPECT_EQ(proxy->GetAddOnInfo(info), E_FAIL);
    proxy.Reset();
    EXPECT_EQ(ComServer().ObjectCount(), 0);
}

}  // namespace
}  // namespace ts
