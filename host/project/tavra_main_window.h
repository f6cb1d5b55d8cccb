#pragma once
// The host's main window as add-ons see it.

#include "host/project/host_session.h"

namespace tavra {

class TTavraMainWindow final : public ts::ComObject<ts::ITavraMainWindow> {
public:
    explicit TTavraMainWindow(ts::ComPtr<THostSession> session) : session_(std::move(session)) {}

    ts::WindowHandle Handle() override { return session_->MainWindowHandle(); }
    // A map window is open while a project with an active map is.
    ts::ComPtr<ts::ITavraMapWindow> ActiveMapWindow() override;

private:
    ts::ComPtr<THostSession> session_;
};

}  // namespace tavra
