#pragma once
// The object the host holds: it forwards the seven add-on operations to the add-on object and
// turns every error into E_FAIL, after showing it through the host's error log.

#include "addon/interfaces/gv_framework.h"

namespace ts {

class TGvAddonFactory;
class TGvCustomAddon;

class TGvAddonProxy final : public ComObject<IGvAddOn> {
public:
    // Counted by the module's COM server while it lives.
    explicit TGvAddonProxy(TGvAddonFactory& factory);

    HRESULT GetAddOnInfo(TGvAddOnInfo& info) override;
    HRESULT Connect(IGvAddOnManager* host) override;
    HRESULT Disconnect() override;
    HRESULT GetMacros(IGvMacroAttrsList** list) override;
    HRESULT ExecuteMacro(std::int32_t id, std::int32_t param) override;
    HRESULT Notify(std::int32_t code, IGvParamsList* params) override;
    HRESULT GetMacroBitmap(IStream* dest, std::int32_t id) override;

private:
    ~TGvAddonProxy() override;

    // Runs op on the add-on; any error is reported and answered with E_FAIL.
    template <class Op>
    HRESULT Forward(Op&& op) noexcept;

    // Kept so that the add-on's absence is noticed instead of calling a destroyed object.
    ComPtr<TGvAddonFactory> factory_;
};

}  // namespace ts
