#pragma once
// Holds one of the host's framework interfaces while the add-on is connected. A call through it
// that answers a failure code raises EHResultError with the host's own text.

#include <utility>

#include "addon/host_result.h"
#include "platform/com.h"
#include "platform/errors.h"

namespace ts {

inline constexpr char kNotConnectedText[] = "Модуль поиска по шаблону не подключён к приложению";

template <class I>
class THostInterface {
public:
    I* Get() const { return p_.Get(); }
    explicit operator bool() const { return static_cast<bool>(p_); }
    void Set(ComPtr<I> p) { p_ = std::move(p); }
    void Reset() { p_.Reset(); }

    // Calls op and returns its success code (S_OK, S_FALSE, ...).
    template <class... Params, class... Args>
    HRESULT Call(HRESULT (I::*op)(Params...), Args&&... args) const {
        if (!p_) throw EError(kNotConnectedText);
        return CheckHostResult((p_.Get()->*op)(std::forward<Args>(args)...));
    }

private:
    ComPtr<I> p_;
};

}  // namespace ts
