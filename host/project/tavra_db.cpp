/*
 * Gives add-ons their entry points into the open project. Each accessor first fetches the project
 * for this object's generation. It then hands the session and generation on to the object it
 * creates, so that object looks up the same project later.
 */
#include "host/project/tavra_db.h"

#include "host/project/tavra_layer.h"
#include "host/project/tavra_map_objects.h"
#include "host/project/tavra_sem_table.h"
#include "host/project/tavra_tables.h"
#include "host/project/tavra_user_rights.h"
#include "platform/errors.h"

namespace tavra {

ts::ComPtr<ts::ITavraUserRights> TTavraDb::UserRights() {
    // The result is unused; the call puts UserRights through the same project lookup as the other
    // accessors.
    Project();
    return ts::MakeCom<TTavraUserRights>(session_, generation_);
}

bool TTavraDb::SemTableExists(const std::string& tableId) {
    return Project().FindSemTable(tableId).has_value();
}

ts::ComPtr<ts::ITavraSemTable> TTavraDb::SemTable(const std::string& tableId) {
    auto record = Project().FindSemTable(tableId);
    if (!record) throw ts::EError("The project has no semantic table with ID \"" + tableId + "\"");
    // The record found here is moved into the new object, which keeps it as it was at this moment.
    return ts::MakeCom<TTavraSemTable>(session_, generation_, std::move(*record));
}

bool TTavraDb::LayerExists(const std::string& layerId) {
    return Project().FindLayer(layerId).has_value();
}

ts::ComPtr<ts::ITavraLayer> TTavraDb::Layer(const std::string& layerId) {
    auto record = Project().FindLayer(layerId);
    if (!record) throw ts::EError("The project has no layer with ID \"" + layerId + "\"");
    return ts::MakeCom<TTavraLayer>(session_, generation_, std::move(*record));
}

ts::ComPtr<ts::ITavraTables> TTavraDb::Tables() {
    // The table names are read now and passed to the new object.
    return ts::MakeCom<TTavraTables>(session_, generation_, Project().TableNames());
}

std::vector<std::string> TTavraDb::TableList() { return Project().SecondTableList(); }

ts::ComPtr<ts::ITavraMapObjects> TTavraDb::MapObjects() {
    Project();
    return ts::MakeCom<TTavraMapObjects>(session_, generation_);
}

}  // namespace tavra
