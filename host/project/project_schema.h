#pragma once
// The host tables of a project file (all named tavra_*). docs/project-schema.md describes them
// for tools that write projects; change both together and raise kSchemaVersion.

#include "host/project/sqlite_connection.h"

namespace tavra {

inline constexpr int kSchemaVersion = 1;

// Creates the host tables in an empty database and records the schema version.
void CreateProjectSchema(TSqliteConnection& connection);

// Raises EError with one line naming the file when it is not an SQLite database, lacks a host
// table or was written by a newer host. Reads only.
void CheckProjectSchema(TSqliteConnection& connection);

}  // namespace tavra
