/*
 * Holds a map's stored record together with the session and generation it came from. Its layers
 * are looked up on demand through the project of that generation.
 */
#pragma once
// A map of the project.

#include "host/project/host_session.h"

namespace tavra {

class TTavraMap final : public ts::ComObject<ts::ITavraMap> {
public:
    TTavraMap(ts::ComPtr<THostSession> session, std::uint64_t generation, TMapRecord record)
        : session_(std::move(session)), generation_(generation), record_(std::move(record)) {}

    std::string ID() override { return record_.Id; }
    std::string Name() override { return record_.Caption; }
    ts::ComPtr<ts::ITavraLayer> LayerById(const std::string& layerId) override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    // The record is a copy taken when the map was found.
    TMapRecord record_;
};

}  // namespace tavra
