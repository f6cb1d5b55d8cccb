#pragma once
// An add-on object created through a module's entry points, kept together with the library
// that made it: the library stays loaded as long as the object lives.

#include <memory>
#include <string>

#include "addon/interfaces/gv_framework.h"
#include "host/addons/module_library.h"

namespace tavra {

class TLoadedAddOn {
public:
    // DllGetClassObject for the class factory, then CreateInstance for IGvAddOn. Raises
    // ts::EError: the module does not serve the class, the object is no IGvAddOn, or another
    // failure code (named in the message).
    static std::unique_ptr<TLoadedAddOn> Create(std::shared_ptr<TModuleLibrary> library,
                                                const ts::GUID& classId);

    TLoadedAddOn(const TLoadedAddOn&) = delete;
    TLoadedAddOn& operator=(const TLoadedAddOn&) = delete;
    // Disconnects when still connected, then releases the object and only then the library.
    ~TLoadedAddOn();

    ts::IGvAddOn& AddOn() const { return *addOn_; }
    const ts::GUID& ClassId() const { return classId_; }
    const TModuleLibrary& Library() const { return *library_; }
    bool Connected() const { return connected_; }

    // Raises ts::EError when the add-on answers a failure code.
    ts::TGvAddOnInfo Info() const;
    // The add-on reports its own errors to the host's error log; the raised message only says
    // which add-on failed and with what code.
    void Connect(ts::IGvAddOnManager* host);
    void Disconnect();

private:
    TLoadedAddOn(std::shared_ptr<TModuleLibrary> library, ts::ComPtr<ts::IGvAddOn> addOn,
                 const ts::GUID& classId);

    // Declared first so that it is destroyed last.
    std::shared_ptr<TModuleLibrary> library_;
    ts::ComPtr<ts::IGvAddOn> addOn_;
    ts::GUID classId_;
    bool connected_ = false;
};

// "0x80004005": result codes in messages.
std::string HResultText(ts::HRESULT code);

}  // namespace tavra
