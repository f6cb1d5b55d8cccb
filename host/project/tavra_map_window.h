#pragma once
// The window that shows the active map.

#include "host/project/host_session.h"

namespace tavra {

class TTavraMapWindow final : public ts::ComObject<ts::ITavraMapWindow> {
public:
    explicit TTavraMapWindow(ts::ComPtr<THostSession> session) : session_(std::move(session)) {}

    ts::ComPtr<ts::ITavraMapView> View() override;

private:
    ts::ComPtr<THostSession> session_;
};

}  // namespace tavra
