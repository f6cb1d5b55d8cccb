/*
 * Keeps one connection to a project, either an SQLite file or a PostgreSQL database, and answers
 * the host's questions with fixed SQL over the host tables, returning plain records. Open and
 * Create check or build the schema before the constructor runs. The constructor either registers
 * text functions for SQLite or, on a server, reads once whether role-mapped rights exist and who
 * the session user is. Rights questions all go through the SQL relation built by RightsRelation,
 * so HasRight, Users and SetRight agree on what is held. Methods that write do so in a
 * TDbTransaction and commit only after their last statement.
 */
#include "host/project/project_database.h"

#include "host/project/data_type_codes.h"
#include "host/project/pg_connection.h"
#include "host/project/project_schema.h"
#include "host/project/spatial_index.h"
#include "host/project/db_transaction.h"
#include "host/project/upper_function.h"
#include "platform/errors.h"
#include "platform/locale_rules.h"

namespace tavra {
namespace {

// Expects the columns id, map_id, caption in that order, as selected by MapLayers and FindLayer.
TLayerRecord LayerOf(const TDbStatement& s) { return {s.Text(0), s.Text(1), s.Text(2)}; }

// Column order follows kSemTableColumns; kind and flags are narrowed from 64-bit integers to int.
TSemTableRecord SemTableOf(const TDbStatement& s) {
    return {s.Text(0), s.Text(1), static_cast<int>(s.Int(2)),
            s.Text(3), s.Text(4), static_cast<int>(s.Int(5))};
}

// The trailing space lets a WHERE clause be appended directly.
constexpr char kSemTableColumns[] =
    "SELECT id, layer_id, kind, table_name, caption, flags FROM tavra_sem_tables ";

}  // namespace

TProjectDatabase::TProjectDatabase(std::unique_ptr<TDbConnection> connection)
    : connection_(std::move(connection)) {
    // A server folds case and matches LIKE by its own collation, chosen when it was created.
    if (auto* sqlite = Sqlite()) {
        RegisterTextFunctions(sqlite->Handle());
        return;
    }
    // Neither changes while the project is open: asked once, not at every rights question.
    rightRoles_ = connection_->HasTable("tavra_right_roles");
    auto s = connection_->Prepare("SELECT session_user::text");
    if (s.Step()) sessionUser_ = s.Text(0);
}

// The schema is checked before any write. Only a file then gets EnsureSpatialIndex; a server
// project is used as found.
std::unique_ptr<TProjectDatabase> TProjectDatabase::Open(const std::string& path) {
    if (IsServerUri(path)) {
        auto connection = std::make_unique<TPgConnection>(path);
        CheckProjectSchema(*connection);
        return std::unique_ptr<TProjectDatabase>(new TProjectDatabase(std::move(connection)));
    }
    auto connection =
        std::make_unique<TSqliteConnection>(path, TSqliteConnection::Mode::OpenExisting);
    CheckProjectSchema(*connection);
    // An older project gets its map index now, once.
    EnsureSpatialIndex(*connection);
    return std::unique_ptr<TProjectDatabase>(new TProjectDatabase(std::move(connection)));
}

std::unique_ptr<TProjectDatabase> TProjectDatabase::Create(const std::string& path) {
    std::unique_ptr<TDbConnection> connection;
    if (IsServerUri(path)) {
        auto server = TPgConnection::CreateDatabase(path);
        // A tavra_schema table marks an existing project, so creating on top of it is refused
        // before anything is written.
        if (server->HasTable("tavra_schema"))
            throw ts::EError("Cannot create " + server->Path() +
                             ": the database already holds a project");
        connection = std::move(server);
    } else {
        connection =
            std::make_unique<TSqliteConnection>(path, TSqliteConnection::Mode::CreateNew);
    }
    // Schema creation is one transaction, so the tables are committed together.
    TDbTransaction transaction(*connection);
    CreateProjectSchema(*connection);
    transaction.Commit();
    return std::unique_ptr<TProjectDatabase>(new TProjectDatabase(std::move(connection)));
}

std::vector<TMapRecord> TProjectDatabase::Maps() {
    auto s = connection_->Prepare("SELECT id, caption FROM tavra_maps ORDER BY sort_order, id");
    std::vector<TMapRecord> maps;
    while (s.Step()) maps.push_back({s.Text(0), s.Text(1)});
    return maps;
}

std::optional<TMapRecord> TProjectDatabase::FindMap(const std::string& mapId) {
    auto s = connection_->Prepare("SELECT id, caption FROM tavra_maps WHERE id = ?");
    s.Bind(1, mapId);
    // No row yields none; the id is matched exactly.
    if (!s.Step()) return std::nullopt;
    return TMapRecord{s.Text(0), s.Text(1)};
}

std::vector<TLayerRecord> TProjectDatabase::MapLayers(const std::string& mapId) {
    auto s = connection_->Prepare(
        "SELECT id, map_id, caption FROM tavra_layers WHERE map_id = ? ORDER BY sort_order, id");
    s.Bind(1, mapId);
    std::vector<TLayerRecord> layers;
    while (s.Step()) layers.push_back(LayerOf(s));
    return layers;
}

std::optional<TLayerRecord> TProjectDatabase::FindLayer(const std::string& layerId) {
    auto s = connection_->Prepare("SELECT id, map_id, caption FROM tavra_layers WHERE id = ?");
    s.Bind(1, layerId);
    if (!s.Step()) return std::nullopt;
    return LayerOf(s);
}

std::vector<TSemTableRecord> TProjectDatabase::LayerTables(const std::string& layerId) {
    auto s = connection_->Prepare(std::string(kSemTableColumns) +
                                  "WHERE layer_id = ? ORDER BY sort_order, id");
    s.Bind(1, layerId);
    std::vector<TSemTableRecord> tables;
    while (s.Step()) tables.push_back(SemTableOf(s));
    return tables;
}

std::optional<TSemTableRecord> TProjectDatabase::FindSemTable(const std::string& tableId) {
    auto s = connection_->Prepare(std::string(kSemTableColumns) + "WHERE id = ?");
    s.Bind(1, tableId);
    if (!s.Step()) return std::nullopt;
    return SemTableOf(s);
}

std::vector<std::string> TProjectDatabase::TableNames() { return connection_->TableNames(); }

// The fallback scans every name and compares the ts::UpperCase forms. The first match in
// TableNames order wins, and the stored spelling is what is returned.
std::optional<std::string> TProjectDatabase::FindTableName(const std::string& name) {
    // Exact first: the common case needs no upper-casing.
    if (connection_->HasTable(name)) return name;
    const std::string wanted = ts::UpperCase(name);
    for (auto& candidate : TableNames())
        if (ts::UpperCase(candidate) == wanted) return candidate;
    return std::nullopt;
}

std::vector<std::string> TProjectDatabase::SecondTableList() {
    auto s = connection_->Prepare("SELECT name FROM tavra_table_list ORDER BY sort_order, name");
    std::vector<std::string> names;
    while (s.Step()) names.push_back(s.Text(0));
    return names;
}

std::vector<ts::TavraFieldDef> TProjectDatabase::TableFields(const std::string& tableName) {
    // Resolving through FindTableName lets callers give any letter case; declared types are then
    // mapped to type codes by DataTypeOfDeclaredType.
    const auto stored = FindTableName(tableName);
    if (!stored) throw ts::EError("The database has no table \"" + tableName + "\"");
    std::vector<ts::TavraFieldDef> fields;
    for (const auto& [column, declared] : connection_->TableColumns(*stored))
        fields.push_back({column, DataTypeOfDeclaredType(declared)});
    return fields;
}

std::optional<std::vector<std::uint8_t>> TProjectDatabase::ReadStream(const std::string& name) {
    auto s = connection_->Prepare("SELECT data FROM tavra_streams WHERE name = ?");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    return s.Blob(0);
}

void TProjectDatabase::WriteStream(const std::string& name,
                                   const std::vector<std::uint8_t>& bytes) {
    TDbTransaction transaction(*connection_);
    // An upsert rather than REPLACE, so that update triggers of other tools see the change.
    auto s = connection_->Prepare(
        "INSERT INTO tavra_streams(name, data) VALUES (?, ?) "
        "ON CONFLICT(name) DO UPDATE SET data = excluded.data");
    s.Bind(1, name).BindBlob(2, bytes);
    s.Run();
    transaction.Commit();
}

std::optional<std::string> TProjectDatabase::RightRole(int rightCode) {
    // No query runs when the project has no role mapping, so on a file every right is row-based.
    if (!rightRoles_) return std::nullopt;
    auto s = connection_->Prepare("SELECT role_name FROM tavra_right_roles WHERE right_code = ?");
    s.Bind(1, std::int64_t{rightCode});
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

std::string TProjectDatabase::RightsRelation() const {
    if (!rightRoles_) return "SELECT user_name, right_code FROM tavra_user_rights";
    // A right that a role stands for is held by every login role that is a member of it,
    // directly or not (a superuser is a member of every role); rows for it are not honoured.
    return "SELECT user_name, right_code FROM tavra_user_rights "
           "WHERE right_code NOT IN (SELECT right_code FROM tavra_right_roles) "
           "UNION SELECT m.rolname::text, r.right_code FROM tavra_right_roles r "
           "JOIN pg_roles g ON g.rolname = r.role_name "
           "JOIN pg_roles m ON m.rolcanlogin AND pg_has_role(m.oid, g.oid, 'MEMBER')";
}

// True exactly when the rights relation has at least one row for that user and code.
bool TProjectDatabase::HasRight(const std::string& userName, int rightCode) {
    auto s = connection_->Prepare("SELECT 1 FROM (" + RightsRelation() +
                                  ") rr WHERE user_name = ? AND right_code = ?");
    s.Bind(1, userName).Bind(2, std::int64_t{rightCode});
    return s.Step();
}

std::vector<TUserRecord> TProjectDatabase::Users() {
    // Listed users carry 1 and names known only from rights carry 0. The LEFT JOIN gives a user
    // without rights a single row with a NULL right. For example, alice with rights 2 and 5 yields
    // two rows, which become one record with Rights {2, 5}.
    auto s = connection_->Prepare(
        "WITH rr AS (" + RightsRelation() + ") "
        "SELECT u.name, u.full_name, u.listed, r.right_code FROM ("
        "  SELECT name, full_name, 1 AS listed FROM tavra_users"
        "  UNION SELECT DISTINCT user_name, NULL, 0 FROM rr"
        "    WHERE user_name NOT IN (SELECT name FROM tavra_users)) u "
        "LEFT JOIN rr r ON r.user_name = u.name "
        "ORDER BY u.name, r.right_code");
    std::vector<TUserRecord> users;
    while (s.Step()) {
        // A new record starts when the name changes, which depends on the ORDER BY u.name. A NULL
        // full name becomes "".
        if (users.empty() || users.back().Name != s.Text(0))
            users.push_back({s.Text(0), s.IsNull(1) ? "" : s.Text(1), s.Int(2) != 0, {}});
        if (!s.IsNull(3)) users.back().Rights.push_back(static_cast<int>(s.Int(3)));
    }
    return users;
}

bool TProjectDatabase::SetRight(const std::string& userName, int rightCode, bool granted) {
    TDbTransaction transaction(*connection_);
    // Current state is checked first, so that a request that changes nothing returns false before
    // any write and without Commit.
    const std::optional<std::string> role = RightRole(rightCode);
    if (role) {
        auto login = connection_->Prepare("SELECT 1 FROM pg_roles WHERE rolname = ?");
        login.Bind(1, userName);
        // A role can only be granted to an existing server role, so the missing login is reported
        // here with a clear message instead of a GRANT error.
        if (!login.Step())
            throw ts::EError(userName + " is not a role on the server of " + Path() +
                             ": a right given through the role " + *role +
                             " needs the user's login role (CREATE ROLE ... LOGIN)");
        // Only the direct membership is ours to give or take.
        auto member = connection_->Prepare(
            "SELECT 1 FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid "
            "JOIN pg_roles m ON m.oid = a.member WHERE g.rolname = ? AND m.rolname = ?");
        member.Bind(1, *role).Bind(2, userName);
        // For example, granting when the membership already exists, or revoking when it does not,
        // returns false. Membership inherited through other roles is ignored here.
        if (member.Step() == granted) return false;
    } else if (HasRight(userName, rightCode) == granted) {
        return false;
    }
    if (granted) {
        // The user row is added only when granting; ON CONFLICT DO NOTHING keeps an existing row
        // and its full name.
        auto user = connection_->Prepare(
            "INSERT INTO tavra_users(name) VALUES (?) ON CONFLICT DO NOTHING");
        user.Bind(1, userName);
        user.Run();
    }
    if (role) {
        // GRANT and REVOKE take no bind parameters, so both names go in as quoted identifiers.
        connection_->Exec((granted ? "GRANT " : "REVOKE ") + QuoteIdentifier(*role) +
                          (granted ? " TO " : " FROM ") + QuoteIdentifier(userName));
    } else if (granted) {
        auto right = connection_->Prepare(
            "INSERT INTO tavra_user_rights(user_name, right_code) VALUES (?, ?)");
        right.Bind(1, userName).Bind(2, std::int64_t{rightCode});
        right.Run();
    } else {
        auto right = connection_->Prepare(
            "DELETE FROM tavra_user_rights WHERE user_name = ? AND right_code = ?");
        right.Bind(1, userName).Bind(2, std::int64_t{rightCode});
        right.Run();
    }
    transaction.Commit();
    return true;
}

std::optional<TMapObjectRecord> TProjectDatabase::FindObject(const std::string& objectId) {
    auto s = connection_->Prepare(
        "SELECT id, layer_id, x1, y1, x2, y2, shape FROM tavra_objects WHERE id = ?");
    s.Bind(1, objectId);
    if (!s.Step()) return std::nullopt;
    // x1, y1, x2, y2 become the object's four coordinates in that order.
    return TMapObjectRecord{
        s.Text(0), s.Text(1), {s.Float(2), s.Float(3), s.Float(4), s.Float(5)}, s.Text(6)};
}

TDbStatement TProjectDatabase::LayerObjectIds(const std::string& layerId) {
    auto s = connection_->Prepare("SELECT id FROM tavra_objects WHERE layer_id = ? ORDER BY id");
    s.Bind(1, layerId);
    // The statement is returned unstepped; the caller steps it to read each ID.
    return s;
}

bool TProjectDatabase::DeleteMapObject(const std::string& objectId) {
    // The object is looked up first, outside the transaction, to learn which layer's semantic
    // tables hold its rows.
    const auto object = FindObject(objectId);
    if (!object) return false;
    TDbTransaction transaction(*connection_);
    // Rows in every semantic table of the object's layer go before the object's own row, all in
    // one transaction.
    for (const auto& table : LayerTables(object->LayerId)) {
        auto s = connection_->Prepare("DELETE FROM " + QuoteIdentifier(table.TableName) +
                                      " WHERE ID = ?");  // "id" on a server
        s.Bind(1, objectId);
        s.Run();
    }
    auto s = connection_->Prepare("DELETE FROM tavra_objects WHERE id = ?");
    s.Bind(1, objectId);
    s.Run();
    transaction.Commit();
    return true;
}

TDbStatement TProjectDatabase::PrepareQuery(const std::string& sql,
                                            const std::vector<ts::TVariant>& params) {
    TDbStatement statement = connection_->PrepareReadOnly(sql);
    // The count comes from the prepared statement itself, so a mismatch is caught before binding
    // and reported with the SQL text.
    const int expected = statement.ParameterCount();
    if (static_cast<std::size_t>(expected) != params.size())
        throw ts::EError("SQL error: the statement takes " + std::to_string(expected) +
                         " parameters, " + std::to_string(params.size()) + " given: " + sql);
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.Bind(static_cast<int>(i + 1), params[i]);
    return statement;
}

}  // namespace tavra
