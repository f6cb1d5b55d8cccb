#pragma once
// The selection on the map, changed by add-ons.

#include "host/project/host_session.h"

namespace tavra {

class TTavraSelection final : public ts::ComObject<ts::ITavraSelection> {
public:
    explicit TTavraSelection(ts::ComPtr<THostSession> session) : session_(std::move(session)) {}

    void BeginUpdate() override { session_->MapSelection().BeginUpdate(); }
    void EndUpdate() override { session_->MapSelection().EndUpdate(); }
    void Clear() override { session_->MapSelection().Clear(); }
    // The mode is not used by this host: Add extends the selection, Select replaces it.
    void Add(const std::string& objectId, int mode) override;
    void Select(const std::string& objectId, int mode) override;

private:
    ts::ComPtr<THostSession> session_;
};

}  // namespace tavra
