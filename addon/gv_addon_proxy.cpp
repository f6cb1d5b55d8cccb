/*
 * Forwards each IGvAddOn call from the host to the add-on that the proxy's factory points at.
 * Every call runs through one template that turns any exception into an error-log report and
 * E_FAIL. Construction and destruction move the COM server's object count, which decides whether
 * the module may be unloaded.
 */
#include "addon/gv_addon_proxy.h"

#include "addon/com_server.h"
#include "addon/gv_addon_factory.h"
#include "addon/gv_custom_addon.h"
#include "addon/gv_module.h"
#include "platform/errors.h"

namespace ts {
namespace {

constexpr char kNoAddOnText[] = "Модуль поиска по шаблону выгружен";

}  // namespace

TGvAddonProxy::TGvAddonProxy(TGvAddonFactory& factory) : factory_(&factory) {
    ComServer().CountObject(true);
}

TGvAddonProxy::~TGvAddonProxy() {
    // A proxy released after ShutDownComServer finds no server, and the count is then skipped.
    if (auto* server = ComServerIfExists()) server->CountObject(false);
}

template <class Op>
HRESULT TGvAddonProxy::Forward(Op&& op) noexcept {
    // Read on every call, because the factory clears its add-on pointer when the add-on is
    // destroyed first, leaving null here.
    TGvCustomAddon* addon = factory_->Addon();
    try {
        if (!addon) throw EError(kNoAddOnText);
        return op(*addon);
    } catch (const std::exception& e) {
        // The factory keeps the add-on's description, so this works even without the add-on.
        GvModule().ReportError(factory_->Description(), e.what());
    } catch (...) {
        GvModule().ReportError(factory_->Description(), "Неизвестная ошибка");
    }
    return E_FAIL;
}

HRESULT TGvAddonProxy::GetAddOnInfo(TGvAddOnInfo& info) {
    return Forward([&](TGvCustomAddon& a) {
        a.GetAddOnInfo(info);
        return S_OK;
    });
}

HRESULT TGvAddonProxy::Connect(IGvAddOnManager* host) {
    return Forward([&](TGvCustomAddon& a) {
        a.Connect(host);
        return S_OK;
    });
}

HRESULT TGvAddonProxy::Disconnect() {
    return Forward([&](TGvCustomAddon& a) {
        a.Disconnect();
        return S_OK;
    });
}

HRESULT TGvAddonProxy::GetMacros(IGvMacroAttrsList** list) {
    if (!list) return E_POINTER;
    *list = nullptr;  // stays empty when filling the list fails
    return Forward([&](TGvCustomAddon& a) {
        // Detach hands the list's reference to the caller, so the host owns the list it receives.
        ComPtr<IGvMacroAttrsListImp> macros = a.GetMacros();
        *list = macros.Detach();
        return S_OK;
    });
}

HRESULT TGvAddonProxy::ExecuteMacro(std::int32_t id, std::int32_t param) {
    return Forward([&](TGvCustomAddon& a) {
        a.ExecuteMacro(id, param);
        return S_OK;
    });
}

HRESULT TGvAddonProxy::Notify(std::int32_t code, IGvParamsList* params) {
    return Forward([&](TGvCustomAddon& a) {
        a.Notify(code, params);
        return S_OK;
    });
}

HRESULT TGvAddonProxy::GetMacroBitmap(IStream* dest, std::int32_t id) {
    // A false answer is the success code S_FALSE, not an error.
    return Forward([&](TGvCustomAddon& a) { return a.GetMacroBitmap(dest, id) ? S_OK : S_FALSE; });
}

}  // namespace ts
