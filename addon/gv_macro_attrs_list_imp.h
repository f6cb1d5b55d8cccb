#pragma once
// The add-on's list of macro records handed to the host. Errors inside an operation go to the
// host's error log under the source "Список макросов" and the operation answers E_FAIL.

#include <vector>

#include "addon/interfaces/gv_framework.h"

namespace ts {

inline constexpr char kMacroListSource[] = "Список макросов";

class IGvMacroAttrsListImp final : public ComObject<IGvMacroAttrsList> {
public:
    HRESULT GetItem(std::int32_t index, TGvMacroAttrs& attrs) override;
    HRESULT GetCount(std::int32_t& count) override;
    HRESULT Clear() override;
    HRESULT Insert(std::int32_t index, const TGvMacroAttrs& attrs) override;

    // For the add-on itself: appends a copy.
    void Add(const TGvMacroAttrs& attrs) { items_.push_back(attrs); }

private:
    std::vector<TGvMacroAttrs> items_;
};

}  // namespace ts
