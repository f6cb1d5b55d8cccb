/*
 * Looks up map objects and layer contents in the project of one generation. Each lookup starts by
 * fetching that project.
 */
#include "host/project/tavra_map_objects.h"

#include "host/project/tavra_map_object.h"
#include "host/project/tavra_object_enum.h"
#include "platform/errors.h"

namespace tavra {

bool TTavraMapObjects::Exists(const std::string& objectId) {
    return session_->ProjectOf(generation_).FindObject(objectId).has_value();
}

ts::ComPtr<ts::ITavraMapObject> TTavraMapObjects::Item(const std::string& objectId) {
    auto object = session_->ProjectOf(generation_).FindObject(objectId);
    if (!object) throw ts::EError("The project has no map object with ID \"" + objectId + "\"");
    // The object gets only its record, not the session, so its ID and bounds stay as they were
    // when it was found.
    return ts::MakeCom<TTavraMapObject>(std::move(*object));
}

ts::ComPtr<ts::ITavraObjectEnum> TTavraMapObjects::LayerObjects(const std::string& layerId) {
    TProjectDatabase& project = session_->ProjectOf(generation_);
    // The layer is checked first, so an unknown ID raises EError instead of giving an empty
    // enumeration.
    if (!project.FindLayer(layerId))
        throw ts::EError("The project has no layer with ID \"" + layerId + "\"");
    return ts::MakeCom<TTavraObjectEnum>(session_, generation_, project.LayerObjectIds(layerId));
}

}  // namespace tavra
