/*
 * Opens one SQLite file per connection and carries out the generic connection operations on it,
 * with each failure raised as ts::EError carrying SQLite's message. The constructor checks the
 * path before SQLite sees it, so a folder or a missing file gets a plain message instead of a
 * generic open error. Prepared statements are handed to TSqliteStatement, which finalizes them.
 * PrepareReadOnly is the gate for SQL text from outside: it allows one statement only, and only
 * one that reads. The schema queries bind names as parameters, so a table name never needs
 * quoting.
 */
#include "host/project/sqlite_connection.h"

#include <filesystem>

#include "host/project/sql_text.h"
#include "platform/errors.h"

namespace tavra {

TSqliteConnection::TSqliteConnection(const std::string& path, Mode mode) : path_(path) {
    if (mode == Mode::CreateNew && std::filesystem::exists(path))
        throw ts::EError("Cannot create " + path + ": the file exists");
    // OpenExisting and ReadExisting both need an existing regular file. The error_code form of
    // status never throws, and a failed lookup reports "not found", which the last check below
    // turns into "no such file".
    if (mode != Mode::CreateNew) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status))
            throw ts::EError("Cannot open " + path + ": it is a folder, not a project file");
        // Something that exists but is neither a folder nor a regular file, such as a device or a
        // socket.
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw ts::EError("Cannot open " + path + ": it is not a regular file");
        if (!std::filesystem::is_regular_file(status))
            throw ts::EError("Cannot open " + path + ": no such file");
    }
    // ReadExisting opens read-only. The other two modes open read-write, and only CreateNew may
    // create the file. NOMUTEX leaves SQLite without its own locking, which fits a connection with
    // a single owner.
    const int flags =
        SQLITE_OPEN_NOMUTEX | (mode == Mode::ReadExisting ? SQLITE_OPEN_READONLY
                                                          : SQLITE_OPEN_READWRITE) |
        (mode == Mode::CreateNew ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, whose message is more specific than the text for
        // the bare result code.
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw ts::EError("Cannot open " + path + ": " + text);
    }
    // Extended codes tell a constraint or busy failure apart in the result codes that SQLite
    // returns.
    sqlite3_extended_result_codes(db_, 1);
    // Another host on the same file holds its lock only for short writes.
    sqlite3_busy_timeout(db_, 5000);
}

TSqliteConnection::~TSqliteConnection() { sqlite3_close_v2(db_); }

// sqlite3_exec runs every statement in the text in turn and stops at the first error. SQLite
// allocates the message, so it must be released with sqlite3_free.
void TSqliteConnection::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : ErrorText();
        sqlite3_free(message);
        throw ts::EError("SQLite: " + text);
    }
}

// Passing the size means the view needs no terminator. Only the first statement is prepared, and
// any text after it is ignored.
TDbStatement TSqliteConnection::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw ts::EError("SQLite: " + ErrorText());
    return TDbStatement(std::make_unique<TSqliteStatement>(db_, stmt));
}

TDbStatement TSqliteConnection::PrepareReadOnly(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    if (rc != SQLITE_OK) throw ts::EError("SQL error: " + ErrorText() + " in: " + sql);
    // The raw statement is wrapped before the checks below, so it is finalized when any of them
    // throws.
    TDbStatement statement(std::make_unique<TSqliteStatement>(db_, raw));
    // SQLite returns no statement, and no error, when the text holds only blanks or comments.
    if (!raw) throw ts::EError("SQL error: no statement in: " + sql);
    // Scanned rather than prepared: no second statement is ever prepared from text that came
    // from outside.
    if (tail && HasStatementText(std::string_view(tail, static_cast<std::size_t>(
                                                            sql.c_str() + sql.size() - tail))))
        throw ts::EError("SQL error: only one statement may be run, found more in: " + sql);
    // sqlite3_stmt_readonly rejects INSERT, UPDATE, DELETE and DDL statements.
    if (!sqlite3_stmt_readonly(raw))
        throw ts::EError("SQL error: the statement would change the database: " + sql);
    return statement;
}

std::string TSqliteConnection::ErrorText() const { return sqlite3_errmsg(db_); }

// "^" escapes "_", which LIKE would otherwise match as any character. SQLite's own tables and the
// tavra_objects_rtree tables are hidden. Sorting by name after the NOCASE order makes "a" and "A"
// always come out in the same order.
std::vector<std::string> TSqliteConnection::TableNames() {
    auto s = Prepare(
        "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') "
        "AND name NOT LIKE 'sqlite^_%' ESCAPE '^' AND name NOT LIKE 'tavra^_objects^_rtree%' "
        "ESCAPE '^' ORDER BY name COLLATE NOCASE, name");
    std::vector<std::string> names;
    while (s.Step()) names.push_back(s.Text(0));
    return names;
}

bool TSqliteConnection::HasTable(const std::string& name) {
    // Only tables and views count. A single row is enough to answer true.
    auto s = Prepare("SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?");
    s.Bind(1, name);
    return s.Step();
}

std::vector<std::pair<std::string, std::string>> TSqliteConnection::TableColumns(
    const std::string& name) {
    auto s = Prepare("SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    s.Bind(1, name);
    std::vector<std::pair<std::string, std::string>> columns;
    while (s.Step()) columns.emplace_back(s.Text(0), s.Text(1));
    return columns;
}

}  // namespace tavra
