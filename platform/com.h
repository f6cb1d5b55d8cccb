#pragma once
// The component model: IUnknown-style interfaces with compile-time ids, a reference-counting
// implementation base written once, and a smart pointer.

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/guid.h"
#include "platform/hresult.h"

namespace ts {

// Every interface declares `static constexpr GUID iid`. The destructor is protected: objects are
// destroyed only through Release.
struct IUnknown {
    static constexpr GUID iid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    // Adopts a reference the caller already owns (for example one returned in an out argument).
    static ComPtr Attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // For out arguments: releases the current object first.
    T** Put() {
        Reset();
        return &p_;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }
    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

    // QueryInterface for U; empty when the object does not offer it.
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> r;
        if (p_) {
            void* out = nullptr;
            if (Succeeded(p_->QueryInterface(U::iid, &out)) && out)
                r = ComPtr<U>::Attach(static_cast<U*>(out));
        }
        return r;
    }

private:
    T* p_ = nullptr;
};

// Makes a new object owned by the returned pointer (the count starts at zero).
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// Implements IUnknown for one or more interfaces. QueryInterface answers IUnknown and each of
// Interfaces; a class that offers more overrides QueryInterface and falls back to this one.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    HRESULT QueryInterface(const GUID& id, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (id == IUnknown::iid) {
            *object = static_cast<First*>(this);
        } else if (!FindInterface<First, Rest...>(id, object)) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    template <class I, class... More>
    bool FindInterface(const GUID& id, void** object) {
        if (id == I::iid) {
            *object = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0) return FindInterface<More...>(id, object);
        return false;
    }

    std::atomic<std::uint32_t> refs_{0};
};

}  // namespace ts
