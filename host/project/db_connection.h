#pragma once
// One connection to a project database with one owner: an SQLite file or a PostgreSQL
// database. The host's storage code talks to this; what differs between the two (transaction
// start, catalogue queries) lives in the backends.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/project/db_statement.h"

namespace tavra {

enum class TDbBackend { Sqlite, Postgres };

class TDbConnection {
public:
    TDbConnection() = default;
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;
    virtual ~TDbConnection() = default;

    virtual TDbBackend Backend() const = 0;
    // The file's path, or the server URI without its password: what messages name.
    virtual const std::string& Path() const = 0;

    // Runs one or more statements of our own text.
    virtual void Exec(const std::string& sql) = 0;
    // Prepares exactly one statement of our own text, with "?" placeholders.
    virtual TDbStatement Prepare(std::string_view sql) = 0;
    // Prepares SQL text that came from outside the host: exactly one statement (blanks and
    // comments may follow it, nothing else) that only reads. Raises EError naming the text.
    virtual TDbStatement PrepareReadOnly(const std::string& sql) = 0;
    // The connection's last error text.
    virtual std::string ErrorText() const = 0;

    // True inside a transaction (then a new one is a savepoint).
    virtual bool InTransaction() const = 0;
    // Starts a write transaction; SQLite takes its write lock at once.
    virtual void Begin() = 0;

    // Tables and views (not the map index's), by name without regard to ASCII case.
    virtual std::vector<std::string> TableNames() = 0;
    // Whether a table or view has exactly this name.
    virtual bool HasTable(const std::string& name) = 0;
    // Name and declared type of each column in table order; empty for a missing table.
    virtual std::vector<std::pair<std::string, std::string>> TableColumns(
        const std::string& name) = 0;
};

// "name" with every inner double quote doubled, safe as an SQL identifier.
std::string QuoteIdentifier(std::string_view name);

// Whether a column is a semantic table's key: ID, which the add-on names unquoted, so a file
// matches it in any letter case and a server knows it as id.
bool IsKeyColumn(std::string_view name);

}  // namespace tavra
