/*
 * Builds an add-on object from a module through its class factory and keeps it with the library
 * that made it. It tracks whether Connect succeeded, so that Disconnect acts at most once per
 * connection and the destructor disconnects only what is still connected. Failures surface as
 * ts::EError messages that name the class, the module or the add-on, with the result code as
 * HResultText formats it.
 */
#include "host/addons/loaded_addon.h"

#include <cstdio>

#include "platform/errors.h"

namespace tavra {

std::string HResultText(ts::HRESULT code) {
    char text[11];
    // The cast prints failure codes, which are negative, as their 8 hex digits; 11 bytes hold
    // "0x", those digits and the terminator.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::unique_ptr<TLoadedAddOn> TLoadedAddOn::Create(std::shared_ptr<TModuleLibrary> library,
                                                   const ts::GUID& classId) {
    const std::string cls = ts::FormatGuid(classId);
    const std::string module = "\"" + library->Path() + "\"";
    void* out = nullptr;
    ts::HRESULT hr = library->GetClassObject(classId, ts::IClassFactory::iid, &out);
    // Singled out so the message says the module lacks the class rather than giving a bare code.
    if (hr == ts::CLASS_E_CLASSNOTAVAILABLE)
        throw ts::EError("Add-on module " + module + " does not serve class " + cls);
    if (ts::Failed(hr) || !out)
        throw ts::EError("DllGetClassObject of " + module + " failed for class " + cls + " (" +
                         HResultText(hr) + ")");
    const auto factory =
        ts::ComPtr<ts::IClassFactory>::Attach(static_cast<ts::IClassFactory*>(out));

    // Cleared so that a failing CreateInstance cannot leave the factory's pointer looking like an
    // object.
    out = nullptr;
    hr = factory->CreateInstance(nullptr, ts::IGvAddOn::iid, &out);
    if (hr == ts::E_NOINTERFACE)
        throw ts::EError("Class " + cls + " of " + module + " does not implement IGvAddOn");
    if (ts::Failed(hr) || !out)
        throw ts::EError("Cannot create class " + cls + " of " + module + " (" + HResultText(hr) +
                         ")");
    auto addOn = ts::ComPtr<ts::IGvAddOn>::Attach(static_cast<ts::IGvAddOn*>(out));
    return std::unique_ptr<TLoadedAddOn>(
        new TLoadedAddOn(std::move(library), std::move(addOn), classId));
}

TLoadedAddOn::TLoadedAddOn(std::shared_ptr<TModuleLibrary> library, ts::ComPtr<ts::IGvAddOn> addOn,
                           const ts::GUID& classId)
    : library_(std::move(library)), addOn_(std::move(addOn)), classId_(classId) {}

TLoadedAddOn::~TLoadedAddOn() {
    if (connected_) addOn_->Disconnect();
}

ts::TGvAddOnInfo TLoadedAddOn::Info() const {
    ts::TGvAddOnInfo info;
    const ts::HRESULT hr = addOn_->GetAddOnInfo(info);
    if (ts::Failed(hr))
        throw ts::EError("Add-on " + ts::FormatGuid(classId_) + ": GetAddOnInfo failed (" +
                         HResultText(hr) + ")");
    return info;
}

void TLoadedAddOn::Connect(ts::IGvAddOnManager* host) {
    const ts::HRESULT hr = addOn_->Connect(host);
    // A failed Connect may have kept some of the host's interfaces; Disconnect hands them back.
    if (ts::Failed(hr)) {
        addOn_->Disconnect();
        throw ts::EError("Add-on " + ts::FormatGuid(classId_) + ": Connect failed (" +
                         HResultText(hr) + ")");
    }
    // Set only after success; after a failure Disconnect was already called above.
    connected_ = true;
}

void TLoadedAddOn::Disconnect() {
    if (!connected_) return;
    // Cleared before the call so that a failing Disconnect is not repeated by the destructor.
    connected_ = false;
    const ts::HRESULT hr = addOn_->Disconnect();
    if (ts::Failed(hr))
        throw ts::EError("Add-on " + ts::FormatGuid(classId_) + ": Disconnect failed (" +
                         HResultText(hr) + ")");
}

}  // namespace tavra
