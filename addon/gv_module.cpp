#include "addon/gv_module.h"

#include "addon/gv_custom_addon.h"

namespace ts {

void TGvModule::ReportError(std::string_view source, std::string_view text) noexcept {
    if (!ErrorLog) return;
    try {
        ErrorLog->ReportError(TGvShortName::From(source), TGvShortName::From(text));
    } catch (...) {
        // The host's own failure to show an error must not become a second error.
    }
}

TGvModule& GvModule() {
    static TGvModule module;
    return module;
}

void DestroyAddOns() {
    auto& list = GvModule().AddOns;
    while (!list.empty()) delete list.back();  // the destructor takes it out of the list
}

}  // namespace ts
