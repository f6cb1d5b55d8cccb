#pragma once
// One SQLite connection with one owner. Closing is deferred by SQLite until the last statement
// prepared on it is finalized, so a cursor that outlives its project never touches freed memory.

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "host/project/sqlite_statement.h"

namespace tavra {

class TSqliteConnection {
public:
    // ReadExisting never writes to the file: for looking at one that may not be ours to change.
    enum class Mode { OpenExisting, CreateNew, ReadExisting };

    // Raises EError naming the path when the file cannot be opened (or, with CreateNew,
    // created). CreateNew never overwrites: an existing file is an error.
    TSqliteConnection(const std::string& path, Mode mode);
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;
    ~TSqliteConnection();

    sqlite3* Handle() const { return db_; }
    const std::string& Path() const { return path_; }

    // Runs one or more statements of our own text.
    void Exec(const std::string& sql);
    // Prepares exactly one statement of our own text.
    TSqliteStatement Prepare(std::string_view sql);
    // The connection's last error text.
    std::string ErrorText() const;

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

// "name" with every inner double quote doubled, safe as an SQL identifier.
std::string QuoteIdentifier(std::string_view name);

}  // namespace tavra
