#pragma once
// The view of the map window: what part of the map is shown.

#include "host/project/host_session.h"

namespace tavra {

class TTavraMapView final : public ts::ComObject<ts::ITavraMapView> {
public:
    explicit TTavraMapView(ts::ComPtr<THostSession> session) : session_(std::move(session)) {}

    void ShowRect(double x1, double y1, double x2, double y2, int mode) override {
        session_->ShowRect({x1, y1, x2, y2}, mode);
    }

private:
    ts::ComPtr<THostSession> session_;
};

}  // namespace tavra
