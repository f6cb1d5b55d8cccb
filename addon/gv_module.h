#pragma once
// Module-wide state of the add-on framework: the module's add-on objects, the host's error log
// and the host windows that own the add-on's windows while it is connected.

#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"

namespace ts {

class TGvCustomAddon;

class TGvModule {
public:
    // In order of creation; each add-on joins and leaves the list itself.
    std::vector<TGvCustomAddon*> AddOns;
    // Set by Connect, cleared by Disconnect.
    ComPtr<IGvErrorLog> ErrorLog;
    // Owner of the add-on's windows (the host's main window).
    WindowHandle OwnerWindow = nullptr;
    // Owner of the add-on's dialogs and message boxes, and its title.
    WindowHandle ApplicationWindow = nullptr;
    std::string ApplicationTitle;

    // Reports an error through the host's error log when there is one, each text cut to 255
    // cp1251 bytes; never raises.
    void ReportError(std::string_view source, std::string_view text) noexcept;
};

TGvModule& GvModule();

// Destroys the add-on objects still in the list, newest first (at module unload).
void DestroyAddOns();

}  // namespace ts
