/*
 * Tests ComObject and ComPtr. An object with two interfaces answers QueryInterface for each of
 * them. For any other interface it returns E_NOINTERFACE and sets the out pointer to null. It has
 * one IUnknown identity and is destroyed only when its last reference is released. ComPtr::Attach
 * adopts a reference without adding one, and Detach hands its reference over without releasing it.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

struct IFirst : IUnknown {
    // QueryInterface and As look up each interface by this iid.
    static constexpr GUID iid = MakeGuid("{11111111-0000-0000-0000-000000000001}");
    virtual int First() = 0;

protected:
    // The protected destructor stops an interface pointer from being deleted directly, so lifetime
    // goes only through Release.
    ~IFirst() = default;
};
struct ISecond : IUnknown {
    static constexpr GUID iid = MakeGuid("{11111111-0000-0000-0000-000000000002}");
    virtual int Second() = 0;

protected:
    ~ISecond() = default;
};
struct IOther : IUnknown {
    static constexpr GUID iid = MakeGuid("{11111111-0000-0000-0000-000000000003}");

protected:
    ~IOther() = default;
};

class Both final : public ComObject<IFirst, ISecond> {
public:
    explicit Both(bool& destroyed) : destroyed_(destroyed) {}
    ~Both() override { destroyed_ = true; }
    int First() override { return 1; }
    int Second() override { return 2; }

private:
    bool& destroyed_;
};

TEST(ComObject, QueryInterfaceAndReferenceCounting) {
    bool destroyed = false;
    {
        ComPtr<IFirst> first = MakeCom<Both>(destroyed);
        ComPtr<ISecond> second = first.As<ISecond>();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Second(), 2);
        EXPECT_FALSE(first.As<IOther>());

        // A non-null start value shows that a failed query writes null.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(first->QueryInterface(IOther::iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);

        // IUnknown from either interface is the same identity.
        EXPECT_EQ(first.As<IUnknown>().Get(), second.As<IUnknown>().Get());
        first.Reset();
        EXPECT_FALSE(destroyed);  // still held through ISecond
    }
    EXPECT_TRUE(destroyed);
}

TEST(ComPtr, AttachAdoptsAndDetachHandsOver) {
    bool destroyed = false;
    IFirst* raw = new Both(destroyed);
    // This AddRef makes the one reference that Attach adopts. The copy adds a second, and Detach
    // hands that second one out, so its Release returns 1. Leaving the scope then frees the last
    // reference.
    raw->AddRef();
    {
        auto adopted = ComPtr<IFirst>::Attach(raw);
        ComPtr<IFirst> copy = adopted;
        IFirst* detached = copy.Detach();
        EXPECT_EQ(detached->Release(), 1u);
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace ts
