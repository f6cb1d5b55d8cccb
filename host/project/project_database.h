#pragma once
// A Tavra project: one SQLite file, or one PostgreSQL database named by a connection URI, with
// the host tables (docs/project-schema.md), semantic tables and lookup tables. This is the
// storage under the host session; it knows nothing of the component model.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/project/project_records.h"
#include "host/project/db_connection.h"
#include "host/project/sqlite_connection.h"

namespace tavra {

class TProjectDatabase {
public:
    // An existing project: a file path, or a "postgresql://" URI (IsServerUri). Raises EError
    // with one line when the file is missing, is not an SQLite database, the server cannot be
    // reached or the host tables are missing; nothing is written to it then.
    static std::unique_ptr<TProjectDatabase> Open(const std::string& path);
    // A new project with empty host tables; the file must not exist. On a server the database
    // is created when missing (UTF-8, see TPgConnection::CreateDatabase) and must hold no host
    // tables when present.
    static std::unique_ptr<TProjectDatabase> Create(const std::string& path);

    TProjectDatabase(const TProjectDatabase&) = delete;
    TProjectDatabase& operator=(const TProjectDatabase&) = delete;

    const std::string& Path() const { return connection_->Path(); }
    TDbConnection& Connection() { return *connection_; }
    // The SQLite connection of a project file; null on a server.
    TSqliteConnection* Sqlite() { return dynamic_cast<TSqliteConnection*>(connection_.get()); }

    // Maps, layers and semantic tables, each list in its sort order, then by ID.
    std::vector<TMapRecord> Maps();
    std::optional<TMapRecord> FindMap(const std::string& mapId);
    std::vector<TLayerRecord> MapLayers(const std::string& mapId);
    std::optional<TLayerRecord> FindLayer(const std::string& layerId);
    std::vector<TSemTableRecord> LayerTables(const std::string& layerId);
    std::optional<TSemTableRecord> FindSemTable(const std::string& tableId);

    // Tables and views of the database, host tables included (not the map index's), by name
    // without regard to case.
    std::vector<std::string> TableNames();
    // The stored name of a table or view, matched without regard to letter case; none if absent.
    std::optional<std::string> FindTableName(const std::string& name);
    // The names registered in tavra_table_list, in its sort order.
    std::vector<std::string> SecondTableList();
    // Columns in table order with their type codes. Raises EError when the table is missing.
    std::vector<ts::TavraFieldDef> TableFields(const std::string& tableName);

    // None when the project has no stream of that name.
    std::optional<std::vector<std::uint8_t>> ReadStream(const std::string& name);
    // Replaces the stream in one transaction: a failure keeps the old bytes.
    void WriteStream(const std::string& name, const std::vector<std::uint8_t>& bytes);

    // Rights come from tavra_user_rights, except on a server for a right that
    // tavra_right_roles gives a role: that one is held through membership in the role.
    bool HasRight(const std::string& userName, int rightCode);
    // The server's session user, who is the project's current user there; none for a file.
    const std::optional<std::string>& SessionUser() const { return sessionUser_; }
    // Every user in tavra_users and every name that holds a right, by name.
    std::vector<TUserRecord> Users();
    // Gives (granted) or takes the right, in one transaction; giving it adds the user's row
    // when missing, taking it keeps the row. A right held through a server role is given by
    // granting the role to the user's login role (which must exist) and taken by revoking
    // it. False when the user already had it that way (for a role: the direct membership).
    bool SetRight(const std::string& userName, int rightCode, bool granted);

    std::optional<TMapObjectRecord> FindObject(const std::string& objectId);
    // A statement yielding the IDs of the layer's objects in ID order (column 0).
    TDbStatement LayerObjectIds(const std::string& layerId);
    // Removes the object and its rows in its layer's semantic tables, in one transaction.
    // False when there was no such object.
    bool DeleteMapObject(const std::string& objectId);

    // Prepares SQL text that came from outside the host: exactly one statement (blanks and
    // comments may follow it, nothing else) that only reads. Binds params to its "?"
    // placeholders in order.
    TDbStatement PrepareQuery(const std::string& sql, const std::vector<ts::TVariant>& params);

private:
    // The role a right is held through on a server; none for a file or an unmapped right.
    std::optional<std::string> RightRole(int rightCode);
    // SQL of the relation (user_name, right_code) of every right held.
    std::string RightsRelation() const;

    explicit TProjectDatabase(std::unique_ptr<TDbConnection> connection);

    std::unique_ptr<TDbConnection> connection_;
    bool rightRoles_ = false;  // a server project with tavra_right_roles
    std::optional<std::string> sessionUser_;
};

}  // namespace tavra
