#pragma once
// The host tables of a project (all named tavra_*), in an SQLite file or a PostgreSQL database.
// docs/project-schema.md describes them for tools that write projects; change both together and
// raise kSchemaVersion.

#include "host/project/db_connection.h"

namespace tavra {

// 2: the spatial index of the map objects (a project of version 1 gets it when opened).
inline constexpr int kSchemaVersion = 2;

// Creates the host tables and the spatial index in an empty database and records the schema
// version.
void CreateProjectSchema(TDbConnection& connection);

// Raises EError with one line naming the file when it is not an SQLite database, lacks a host
// table or was written by a newer host. Reads only.
void CheckProjectSchema(TDbConnection& connection);

}  // namespace tavra
