#include "host/project/project_schema.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "addon/interfaces/tavra_automation.h"
#include "host/project/spatial_index.h"
#include "host/project/sqlite_connection.h"
#include "platform/errors.h"

namespace tavra {
namespace {

constexpr const char* kHostTables[] = {
    "tavra_schema",  "tavra_maps",  "tavra_layers",      "tavra_sem_tables", "tavra_objects",
    "tavra_streams", "tavra_users", "tavra_user_rights", "tavra_table_list",
};

constexpr char kSchemaSql[] = R"sql(
CREATE TABLE tavra_schema (
    version INTEGER NOT NULL
);
CREATE TABLE tavra_maps (
    id         TEXT PRIMARY KEY NOT NULL,
    caption    TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE tavra_layers (
    id         TEXT PRIMARY KEY NOT NULL,
    map_id     TEXT NOT NULL REFERENCES tavra_maps(id),
    caption    TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tavra_layers_by_map ON tavra_layers(map_id, sort_order);
CREATE TABLE tavra_sem_tables (
    id         TEXT PRIMARY KEY NOT NULL,
    layer_id   TEXT NOT NULL REFERENCES tavra_layers(id),
    kind       INTEGER NOT NULL DEFAULT 0,
    table_name TEXT NOT NULL,
    caption    TEXT NOT NULL,
    flags      INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tavra_sem_tables_by_layer ON tavra_sem_tables(layer_id, sort_order);
CREATE TABLE tavra_objects (
    id       TEXT PRIMARY KEY NOT NULL,
    layer_id TEXT NOT NULL REFERENCES tavra_layers(id),
    x1       REAL NOT NULL,
    y1       REAL NOT NULL,
    x2       REAL NOT NULL,
    y2       REAL NOT NULL,
    shape    TEXT
);
CREATE INDEX tavra_objects_by_layer ON tavra_objects(layer_id, id);
CREATE TABLE tavra_streams (
    name TEXT PRIMARY KEY NOT NULL,
    data BLOB NOT NULL
);
CREATE TABLE tavra_users (
    name      TEXT PRIMARY KEY NOT NULL,
    full_name TEXT
);
CREATE TABLE tavra_user_rights (
    user_name  TEXT NOT NULL REFERENCES tavra_users(name),
    right_code INTEGER NOT NULL,
    PRIMARY KEY (user_name, right_code)
);
CREATE TABLE tavra_table_list (
    name       TEXT PRIMARY KEY NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);
)sql";

// The same tables on a server: SQLite's REAL is PostgreSQL's single precision, so coordinates
// are DOUBLE PRECISION there, and blobs are bytea. The map index is a GiST index over the
// objects' boxes instead of an R*Tree.
std::string ServerSchemaSql() {
    std::string sql = kSchemaSql;
    using TWord = std::pair<std::string, std::string>;
    for (const auto& [from, to] :
         {TWord{" REAL ", " DOUBLE PRECISION "}, TWord{" BLOB ", " BYTEA "}}) {
        for (auto at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
            sql.replace(at, from.size(), to);
    }
    return sql +
           "CREATE INDEX tavra_objects_box ON tavra_objects USING gist "
           "(box(point(x1, y1), point(x2, y2)));\n"
           // A right held through membership in a server role instead of tavra_user_rights.
           "CREATE TABLE tavra_right_roles (\n"
           "    right_code INTEGER PRIMARY KEY NOT NULL,\n"
           "    role_name  TEXT NOT NULL\n"
           ");\n";
}

// Roles belong to the whole cluster, so each project's administrators get a role of their own.
void CreateAdministratorRole(TDbConnection& connection) {
    auto database = connection.Prepare("SELECT current_database()::text");
    database.Step();
    const std::string role = AdministratorRoleName(database.Text(0));
    auto exists = connection.Prepare("SELECT 1 FROM pg_roles WHERE rolname = ?");
    exists.Bind(1, role);
    try {
        if (!exists.Step()) connection.Exec("CREATE ROLE " + QuoteIdentifier(role) + " NOLOGIN");
    } catch (const ts::EError& e) {
        throw ts::EError("Cannot create the role " + role + " for the administrators of " +
                         connection.Path() + ": " + e.what());
    }
    auto record = connection.Prepare(
        "INSERT INTO tavra_right_roles(right_code, role_name) VALUES (?, ?)");
    record.Bind(1, std::int64_t{ts::ITavraUserRights::kDatabaseAdministrator}).Bind(2, role);
    record.Run();
}

}  // namespace

std::string AdministratorRoleName(std::string_view database) {
    constexpr std::size_t kMaxName = 63;  // longer identifiers are cut by the server
    std::string name = "tavra_admin_" + std::string(database);
    if (name.size() <= kMaxName) return name;
    // Cut at a character boundary and keep the full name apart by its hash (FNV-1a).
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : database) hash = (hash ^ c) * 16777619u;
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "_%08x", hash);
    std::size_t cut = kMaxName - 9;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name + suffix;
}

void CreateProjectSchema(TDbConnection& connection) {
    if (auto* sqlite = dynamic_cast<TSqliteConnection*>(&connection)) {
        sqlite->Exec(kSchemaSql);
        CreateSpatialIndex(*sqlite);
    } else {
        connection.Exec(ServerSchemaSql());
        CreateAdministratorRole(connection);
    }
    connection.Exec("INSERT INTO tavra_schema(version) VALUES (" + std::to_string(kSchemaVersion) +
                    ")");
}

void CheckProjectSchema(TDbConnection& connection) {
    const std::string prefix = connection.Path() + " is not a Tavra project: ";
    auto* sqlite = dynamic_cast<TSqliteConnection*>(&connection);
    if (sqlite) {
        // The first read of the file is where SQLite finds out that it is no database.
        sqlite3_stmt* raw = nullptr;
        const char* sql = "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?";
        if (sqlite3_prepare_v2(sqlite->Handle(), sql, -1, &raw, nullptr) != SQLITE_OK) {
            const int code = sqlite3_errcode(sqlite->Handle()) & 0xFF;
            if (code == SQLITE_NOTADB) throw ts::EError(prefix + "not an SQLite database");
            // Another program holds the file; it may well be a project.
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                throw ts::EError("Cannot open " + connection.Path() +
                                 ": the project is locked by another program (" +
                                 connection.ErrorText() + ")");
            throw ts::EError(prefix + connection.ErrorText());
        }
        sqlite3_finalize(raw);
    }
    for (const char* table : kHostTables) {
        if (!connection.HasTable(table)) {
            if (table == kHostTables[0]) throw ts::EError(prefix + "it has no host tables");
            throw ts::EError(prefix + "the host table " + table + " is missing");
        }
    }
    auto version = connection.Prepare("SELECT max(version) FROM tavra_schema");
    // All 64 bits: a version past int must not wrap into one this host reads.
    const std::int64_t found = version.Step() && !version.IsNull(0) ? version.Int(0) : 0;
    if (found < 1) throw ts::EError(prefix + "tavra_schema holds no version");
    if (found > kSchemaVersion)
        throw ts::EError(connection.Path() + " was written by a newer Tavra host (schema " +
                         std::to_string(found) + ", this host reads " +
                         std::to_string(kSchemaVersion) + ")");
}

}  // namespace tavra
