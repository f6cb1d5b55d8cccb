#include "addon/gv_addon_factory.h"

#include "addon/com_server.h"
#include "addon/gv_addon_proxy.h"
#include "addon/gv_custom_addon.h"
#include "platform/registry.h"

namespace ts {

TGvAddonFactory::TGvAddonFactory(TGvCustomAddon& addon)
    : addon_(&addon), classId_(addon.ClassId()), description_(addon.Description().Str()) {
    ComServer().AddFactory(*this);
}

TGvAddonFactory::~TGvAddonFactory() {
    if (auto* server = ComServerIfExists()) server->RemoveFactory(*this);
    if (auto* addon = std::exchange(addon_, nullptr)) {
        addon->factory_ = nullptr;
        delete addon;
    }
}

HRESULT TGvAddonFactory::CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!addon_) return E_FAIL;  // the add-on is gone: the module is being unloaded
    try {
        // Multi-instance: every request gets a proxy of its own.
        ComPtr<TGvAddonProxy> proxy = MakeCom<TGvAddonProxy>(*this);
        return proxy->QueryInterface(interfaceId, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT TGvAddonFactory::LockServer(std::int32_t lock) {
    ComServer().CountLock(lock != 0);
    return S_OK;
}

void TGvAddonFactory::UpdateRegistry(bool registering) const {
    TRegistry registry;
    const std::string classKey = JoinRegistryPath({"CLSID", FormatGuid(classId_)});
    const std::string serverKey = JoinRegistryPath({classKey, "InprocServer32"});
    if (registering) {
        registry.WriteString(TRegistryRoot::ClassesRoot, classKey, "", description_);
        // The path is written as it is: there is no short form of a path with blanks here.
        registry.WriteString(TRegistryRoot::ClassesRoot, serverKey, "", ModuleFileName());
    } else {
        registry.DeleteKey(TRegistryRoot::ClassesRoot, serverKey);
        registry.DeleteKey(TRegistryRoot::ClassesRoot, classKey);
    }
}

}  // namespace ts
