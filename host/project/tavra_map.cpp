/*
 * Finds a layer by ID only within this map.
 */
#include "host/project/tavra_map.h"

#include "host/project/tavra_layer.h"

namespace tavra {

ts::ComPtr<ts::ITavraLayer> TTavraMap::LayerById(const std::string& layerId) {
    auto layer = session_->ProjectOf(generation_).FindLayer(layerId);
    // A layer that exists but belongs to another map gives null, not an error.
    if (!layer || layer->MapId != record_.Id) return nullptr;
    return ts::MakeCom<TTavraLayer>(session_, generation_, std::move(*layer));
}

}  // namespace tavra
