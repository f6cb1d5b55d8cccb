/*
 * Resolves a layer's map by the map ID in the layer's stored record, raising EError when the
 * project no longer has that map.
 */
#include "host/project/tavra_layer.h"

#include "host/project/tavra_map.h"
#include "platform/errors.h"

namespace tavra {

ts::ComPtr<ts::ITavraMap> TTavraLayer::Map() {
    auto map = session_->ProjectOf(generation_).FindMap(record_.MapId);
    if (!map)
        throw ts::EError("The map \"" + record_.MapId + "\" of layer \"" + record_.Id +
                         "\" is missing from the project");
    return ts::MakeCom<TTavraMap>(session_, generation_, std::move(*map));
}

}  // namespace tavra
