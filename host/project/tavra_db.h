#pragma once
// The open database as the automation model shows it.

#include "host/project/host_session.h"

namespace tavra {

class TTavraDb final : public ts::ComObject<ts::ITavraDb> {
public:
    TTavraDb(ts::ComPtr<THostSession> session, std::uint64_t generation)
        : session_(std::move(session)), generation_(generation) {}

    ts::ComPtr<ts::ITavraUserRights> UserRights() override;
    bool SemTableExists(const std::string& tableId) override;
    // Raises EError for an unknown ID.
    ts::ComPtr<ts::ITavraSemTable> SemTable(const std::string& tableId) override;
    bool LayerExists(const std::string& layerId) override;
    // Raises EError for an unknown ID.
    ts::ComPtr<ts::ITavraLayer> Layer(const std::string& layerId) override;
    ts::ComPtr<ts::ITavraTables> Tables() override;
    std::vector<std::string> TableList() override;
    ts::ComPtr<ts::ITavraMapObjects> MapObjects() override;

private:
    TProjectDatabase& Project() { return session_->ProjectOf(generation_); }

    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
};

}  // namespace tavra
