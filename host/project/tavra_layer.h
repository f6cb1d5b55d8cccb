#pragma once
// A map layer.

#include "host/project/host_session.h"

namespace tavra {

class TTavraLayer final : public ts::ComObject<ts::ITavraLayer> {
public:
    TTavraLayer(ts::ComPtr<THostSession> session, std::uint64_t generation, TLayerRecord record)
        : session_(std::move(session)), generation_(generation), record_(std::move(record)) {}

    std::string ID() override { return record_.Id; }
    std::string Name() override { return record_.Caption; }
    // Raises EError when the layer's map is missing from the project.
    ts::ComPtr<ts::ITavraMap> Map() override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    TLayerRecord record_;
};

}  // namespace tavra
