#pragma once
// The map objects of the open project.

#include "host/project/host_session.h"

namespace tavra {

class TTavraMapObjects final : public ts::ComObject<ts::ITavraMapObjects> {
public:
    TTavraMapObjects(ts::ComPtr<THostSession> session, std::uint64_t generation)
        : session_(std::move(session)), generation_(generation) {}

    bool Exists(const std::string& objectId) override;
    // Raises EError for an unknown ID.
    ts::ComPtr<ts::ITavraMapObject> Item(const std::string& objectId) override;
    // The layer's objects in ID order. Raises EError for an unknown layer.
    ts::ComPtr<ts::ITavraObjectEnum> LayerObjects(const std::string& layerId) override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
};

}  // namespace tavra
