/*
 * Wraps libpq for the project database: TPgConnection opens a session configured for UTF-8 text
 * and ISO dates, prepares statements and reads the catalog of the current schema. Its state lives
 * in a shared TPgHandle that statements also hold: the main connection, statement names,
 * DEALLOCATEs queued while a statement streams rows, and up to three side connections. A side
 * connection only checks and describes new SQL while the main one is busy streaming outside the
 * host's transactions. Errors become EError naming the URI with its password hidden, and a
 * connection lost between calls is reset before the next one.
 */
#include "host/project/pg_connection.h"

#include <libpq-fe.h>

#include "host/project/pg_statement.h"
#include "host/project/sql_text.h"
#include "platform/errors.h"

namespace tavra {

std::string PgFirstLine(const char* message) {
    std::string text = message ? message : "";
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

std::string PgResultError(const PGresult* result) {
    // The primary field holds the message without severity or detail; without it the first line of
    // the whole error text is used.
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) return primary;
    return PgFirstLine(PQresultErrorMessage(result));
}

namespace {

// The current schema's relation kinds a query can read: tables, views, materialized views,
// foreign and partitioned tables.
constexpr char kRelations[] =
    "FROM pg_class c WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p') "
    "AND c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) ";

// Text results in the forms the host reads: UTF-8, ISO dates. Empty when set, else the reason.
std::string ConfigureSession(PGconn* conn) {
    // A failed encoding switch is reported as a lost connection when the link is down, else as an
    // encoding the server lacks.
    if (PQsetClientEncoding(conn, "UTF8") != 0) {
        if (PQstatus(conn) != CONNECTION_OK) return PgFirstLine(PQerrorMessage(conn));
        return "the server does not speak UTF-8";
    }
    PGresult* r = PQexec(conn, "SET DateStyle = ISO; SET IntervalStyle = iso_8601");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok ? "" : PgFirstLine(PQerrorMessage(conn));
}

// A configured connection; raises EError naming shown when it cannot be made.
PGconn* Open(const char* const* keywords, const char* const* values, const std::string& shown) {
    // The final argument 1 lets the dbname value be a full connection URI, expanded by libpq.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) throw ts::EError("Cannot open " + shown + ": out of memory");
    // The server's notices (a shutdown warning, "relation exists, skipping") are not ours to
    // print on the user's terminal; what matters comes back as an error.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // A failed connect or a failed session setup both finish the connection before raising, so no
    // handle leaks.
    std::string problem = PQstatus(conn) == CONNECTION_OK ? ConfigureSession(conn)
                                                          : PgFirstLine(PQerrorMessage(conn));
    if (!problem.empty()) {
        PQfinish(conn);
        throw ts::EError("Cannot open " + shown + ": " + problem);
    }
    return conn;
}

std::shared_ptr<TPgHandle> Connect(const char* const* keywords, const char* const* values,
                                   const std::string& shown) {
    auto handle = std::make_shared<TPgHandle>();
    handle->Shown = shown;
    handle->Conn = Open(keywords, values, shown);
    return handle;
}

// Side connections a project keeps at most: a search reads a table and a lookup or two at once.
constexpr std::size_t kMaxSides = 3;

}  // namespace

bool IsServerUri(std::string_view path) {
    return path.starts_with("postgresql://") || path.starts_with("postgres://");
}

std::string HidePassword(std::string_view uri) {
    std::string shown(uri);
    const auto scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const auto start = scheme + 3;
        // The authority ends at the first slash or question mark after the scheme, and the last
        // '@' before it separates credentials from the host.
        const auto authorityEnd = shown.find_first_of("/?", start);
        const auto at = shown.rfind('@', authorityEnd == std::string::npos ? shown.size()
                                                                           : authorityEnd);
        if (at != std::string::npos && at > start) {
            const auto colon = shown.find(':', start);
            if (colon != std::string::npos && colon < at)
                shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // Each password= query value is masked up to the next '&': "?password=pw&sslmode=require"
    // becomes "?password=***&sslmode=require".
    for (auto at = shown.find("password="); at != std::string::npos;
         at = shown.find("password=", at + 1)) {
        const auto end = shown.find('&', at);
        shown.replace(at + 9, (end == std::string::npos ? shown.size() : end) - at - 9, "***");
    }
    return shown;
}

TPgSide::~TPgSide() { PQfinish(Conn); }

TPgHandle::~TPgHandle() {
    Sides.clear();
    PQfinish(Conn);
}

void TPgHandle::Settle() {
    // Draining the streaming statement first frees the main connection, which cannot run another
    // command while rows are pending.
    if (Streaming) Streaming->Drain();
    if (!Unprepared.empty()) {
        // Fails harmlessly inside a failed transaction; the session ends it then.
        PQclear(PQexec(Conn, Unprepared.c_str()));
        Unprepared.clear();
    }
}

void TPgHandle::Release(const std::string& statement) {
    // Deallocation is queued; while rows stream on the main connection it waits for the next
    // Settle.
    Unprepared += "DEALLOCATE " + statement + ";";
    if (!Streaming) Settle();
}

TPgSide* TPgHandle::FreeSide() {
    if (Uri.empty()) return nullptr;
    for (auto& side : Sides) {
        if (side->Streaming) continue;
        // A side that dropped is reset and reconfigured in place; one that stays unusable is
        // skipped, and the next side or a new one is tried.
        if (PQstatus(side->Conn) == CONNECTION_BAD) {
            PQreset(side->Conn);
            if (PQstatus(side->Conn) != CONNECTION_OK || !ConfigureSession(side->Conn).empty())
                continue;
        }
        return side.get();
    }
    // At kMaxSides busy or unusable sides, null sends the caller back to the main connection.
    if (Sides.size() >= kMaxSides) return nullptr;
    const char* keywords[] = {"dbname", nullptr};
    const char* values[] = {Uri.c_str(), nullptr};
    try {
        auto side = std::make_unique<TPgSide>();
        side->Conn = Open(keywords, values, Shown);
        Sides.push_back(std::move(side));
        return Sides.back().get();
    } catch (const ts::EError&) {
        // The server takes no more connections: the main one serves, as without sides.
        return nullptr;
    }
}

void TPgHandle::Fail(const std::string& serverText, PGconn* conn,
                     const std::string& prefix) const {
    if (!conn) conn = Conn;
    // A broken connection outranks the statement's own error: its text, or libpq's when there is
    // none, is reported as a lost connection; otherwise prefix precedes the server text. Both
    // paths throw.
    if (PQstatus(conn) == CONNECTION_BAD) {
        const std::string reason =
            serverText.empty() ? PgFirstLine(PQerrorMessage(conn)) : serverText;
        throw ts::EError("Lost the connection to the server of " + Shown + ": " + reason);
    }
    throw ts::EError(prefix + serverText);
}

void TPgHandle::Reconnect() {
    // Settling first runs queued DEALLOCATEs and ends any stream, so the status check below sees
    // the idle connection.
    Settle();
    if (PQstatus(Conn) != CONNECTION_BAD) return;
    // PQreset reconnects with the same parameters; the session settings are lost with the old
    // link, so they are configured again.
    PQreset(Conn);
    std::string problem = PQstatus(Conn) == CONNECTION_OK ? ConfigureSession(Conn)
                                                          : PgFirstLine(PQerrorMessage(Conn));
    if (!problem.empty())
        throw ts::EError("Cannot reach the server of " + Shown + ": " + problem);
}

TPgConnection::TPgConnection(const std::string& uri) : shownUri_(HidePassword(uri)) {
    const char* keywords[] = {"dbname", nullptr};
    const char* values[] = {uri.c_str(), nullptr};
    // The shown URI with its password hidden is what every error names; the full URI is kept on
    // the handle for side connections.
    handle_ = Connect(keywords, values, shownUri_);
    handle_->Uri = uri;
}

std::unique_ptr<TPgConnection> TPgConnection::CreateDatabase(const std::string& uri) {
    const std::string shown = HidePassword(uri);
    char* error = nullptr;
    // The URI is parsed only to learn its settings; an unparsable one is reported with libpq's
    // message, whose buffer is freed here.
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        const std::string text = error ? PgFirstLine(error) : "not a connection URI";
        PQfreemem(error);
        throw ts::EError("Cannot create " + shown + ": " + text);
    }
    // The same server and user, on its maintenance database.
    std::vector<const char*> keywords, values;
    std::string database;
    // Every set option except dbname is kept; the keyword and value pointers point into options,
    // which is freed only after Connect has used them.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        if (std::string_view(o->keyword) == "dbname") {
            database = o->val;
            continue;
        }
        keywords.push_back(o->keyword);
        values.push_back(o->val);
    }
    keywords.push_back("dbname");
    values.push_back("postgres");
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    if (database.empty()) {
        PQconninfoFree(options);
        throw ts::EError("Cannot create " + shown + ": the URI names no database");
    }
    try {
        auto maintenance = Connect(keywords.data(), values.data(), shown);
        PQconninfoFree(options);
        options = nullptr;
        const char* params[] = {database.c_str()};
        PGresult* r = PQexecParams(maintenance->Conn,
                                   "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr,
                                   params, nullptr, nullptr, 0);
        // A failed lookup counts as not found, so CREATE DATABASE runs and its own error is the
        // one reported.
        const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
        PQclear(r);
        if (!found) {
            // template0 with explicit UTF-8 encoding, C collation and C.UTF-8 character classes
            // gives the rules CheckTextRules demands; QuoteIdentifier keeps the name one
            // identifier.
            const std::string sql = "CREATE DATABASE " + QuoteIdentifier(database) +
                                    " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                    "LC_CTYPE 'C.UTF-8'";
            r = PQexec(maintenance->Conn, sql.c_str());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const std::string text = ok ? "" : PgResultError(r);
            PQclear(r);
            if (!ok) throw ts::EError("Cannot create " + shown + ": " + text);
        }
    } catch (...) {
        PQconninfoFree(options);
        throw;
    }
    // The maintenance connection has closed with its handle at the end of the try block; the new
    // database is then opened through the full URI and checked.
    auto connection = std::make_unique<TPgConnection>(uri);
    connection->CheckTextRules();
    return connection;
}

void TPgConnection::CheckTextRules() {
    // Compares upper() of a lowercase Cyrillic sample with its uppercase form, which only holds
    // when the database's character rules fold those letters.
    auto s = Prepare(
        "SELECT pg_encoding_to_char(encoding), upper('ёлка улица ленина') = 'ЁЛКА УЛИЦА ЛЕНИНА' "
        "FROM pg_database WHERE datname = current_database()");
    if (!s.Step()) throw ts::EError(shownUri_ + ": the server does not list its own database");
    if (s.Text(0) != "UTF8")
        throw ts::EError(shownUri_ + " is not a UTF-8 database (" + s.Text(0) + ")");
    if (s.Int(1) != 1)
        throw ts::EError(shownUri_ +
                         ": the database's UPPER does not fold Cyrillic letters; create it with "
                         "LC_CTYPE 'C.UTF-8' or 'ru_RU.UTF-8'");
}

void TPgConnection::Exec(const std::string& sql) {
    handle_->Reconnect();
    PGresult* r = PQexec(handle_->Conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
                    status == PGRES_EMPTY_QUERY;
    const std::string text = ok ? "" : PgResultError(r);
    PQclear(r);
    if (!ok) handle_->Fail(text);
}

TDbStatement TPgConnection::PrepareStatement(std::string_view sql, bool readOnly) {
    int count = 0;
    const std::string text = NumberPlaceholders(sql, count);
    const std::string name = "tavra_" + std::to_string(++handle_->NextStatement);
    // Prepares and describes on conn; the description, or null with the error's text.
    auto prepare = [&](PGconn* conn, const char* as, std::string& error) -> PGresult* {
        PGresult* r = PQprepare(conn, as, text.c_str(), 0, nullptr);
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            // Described now, while the connection is free: later it may be busy with rows.
            r = PQdescribePrepared(conn, as);
            if (PQresultStatus(r) == PGRES_COMMAND_OK) return r;
        }
        error = PgResultError(r);
        PQclear(r);
        return nullptr;
    };
    // SQL from outside is named in its error, for whoever wrote it.
    auto fail = [&](const std::string& error, PGconn* conn) {
        // Fail always throws, so for read-only SQL only the first call runs, naming the SQL and
        // prefixing "SQL error: ".
        if (readOnly) handle_->Fail(error + " in: " + std::string(sql), conn, "SQL error: ");
        handle_->Fail(error, conn);
    };
    std::string error;
    // While the main connection streams rows read outside the host's transactions, the text is
    // checked and described on a side connection (as its unnamed statement); the main one
    // prepares it when it first runs there. A side found dead leaves it to the main one.
    if (handle_->Streaming && handle_->StreamingOutsideTransaction) {
        if (TPgSide* side = handle_->FreeSide()) {
            if (PGresult* description = prepare(side->Conn, "", error))
                return TDbStatement(std::make_unique<TPgStatement>(
                    handle_, name, text, count, readOnly, description, false));
            // A live side that rejects the SQL reports that error; a side that died clears it and
            // the main connection retries.
            if (PQstatus(side->Conn) != CONNECTION_BAD) fail(error, side->Conn);
            error.clear();
        }
    }
    // A server that went away and came back serves the next statement; one that is still away
    // is reported as such.
    handle_->Reconnect();
    // Statements from the side path carry false as the last argument and those prepared here on
    // the main connection carry true.
    PGresult* description = prepare(handle_->Conn, name.c_str(), error);
    if (!description) fail(error, handle_->Conn);
    return TDbStatement(
        std::make_unique<TPgStatement>(handle_, name, text, count, readOnly, description, true));
}

TDbStatement TPgConnection::Prepare(std::string_view sql) { return PrepareStatement(sql, false); }

TDbStatement TPgConnection::PrepareReadOnly(const std::string& sql) {
    // The text must have a statement before the first statement's end and none after it, so
    // exactly one statement runs.
    const std::size_t end = FirstStatementEnd(sql);
    if (!HasStatementText(std::string_view(sql).substr(0, end)))
        throw ts::EError("SQL error: no statement in: " + sql);
    if (HasStatementText(std::string_view(sql).substr(end)))
        throw ts::EError("SQL error: only one statement may be run, found more in: " + sql);
    // The server refuses any change inside the read-only transaction each run gets.
    return PrepareStatement(sql, true);
}

std::string TPgConnection::ErrorText() const { return PgFirstLine(PQerrorMessage(handle_->Conn)); }

bool TPgConnection::InTransaction() const {
    // Settling first ends any streaming command, so the status reports idle or in a transaction
    // rather than a command still in progress.
    handle_->Settle();
    return PQtransactionStatus(handle_->Conn) != PQTRANS_IDLE;
}

std::vector<std::string> TPgConnection::TableNames() {
    // ASCII letters folded only, then bytes: the order SQLite's NOCASE gives.
    auto s = Prepare(std::string("SELECT c.relname::text ") + kRelations +
                     "ORDER BY translate(c.relname::text, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
                     "'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\", c.relname::text COLLATE \"C\"");
    std::vector<std::string> names;
    while (s.Step()) names.push_back(s.Text(0));
    return names;
}

bool TPgConnection::HasTable(const std::string& name) {
    auto s = Prepare(std::string("SELECT 1 ") + kRelations + "AND c.relname = ?");
    s.Bind(1, name);
    return s.Step();
}

std::vector<std::pair<std::string, std::string>> TPgConnection::TableColumns(
    const std::string& name) {
    auto s = Prepare(std::string("SELECT a.attname::text, a.atttypid, "
                                 "format_type(a.atttypid, a.atttypmod) "
                                 "FROM pg_attribute a JOIN (SELECT c.oid ") +
                     kRelations +
                     "AND c.relname = ?) t ON a.attrelid = t.oid "
                     "WHERE a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
    s.Bind(1, name);
    std::vector<std::pair<std::string, std::string>> columns;
    while (s.Step()) {
        // Types PgTypeName knows by OID keep its name; others fall back to the server's
        // format_type text.
        std::string declared = PgTypeName(static_cast<unsigned int>(s.Int(1)));
        columns.emplace_back(s.Text(0), declared.empty() ? s.Text(2) : declared);
    }
    return columns;
}

}  // namespace tavra
