#pragma once
// The host tables of a project (all named tavra_*), in an SQLite file or a PostgreSQL database.
// docs/project-schema.md describes them for tools that write projects; change both together and
// raise kSchemaVersion.

#include <string>
#include <string_view>

#include "host/project/db_connection.h"

namespace tavra {

// 2: the spatial index of the map objects (a project of version 1 gets it when opened).
inline constexpr int kSchemaVersion = 2;

// The server role whose members hold the administrator right in the project kept in this
// database: "tavra_admin_" and the database name, cut to the server's 63 bytes with a hash.
std::string AdministratorRoleName(std::string_view database);

// Creates the host tables and the spatial index in an empty database and records the schema
// version. On a server it also makes the administrators' role (when the cluster has none of
// that name) and records it in tavra_right_roles.
void CreateProjectSchema(TDbConnection& connection);

// Raises EError with one line naming the file when it is not an SQLite database, lacks a host
// table or was written by a newer host. Reads only.
void CheckProjectSchema(TDbConnection& connection);

}  // namespace tavra
