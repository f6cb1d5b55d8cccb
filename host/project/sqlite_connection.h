#pragma once
// One SQLite connection with one owner. Closing is deferred by SQLite until the last statement
// prepared on it is finalized, so a cursor that outlives its project never touches freed memory.

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "host/project/db_connection.h"
#include "host/project/sqlite_statement.h"

namespace tavra {

class TSqliteConnection final : public TDbConnection {
public:
    // ReadExisting never writes to the file: for looking at one that may not be ours to change.
    enum class Mode { OpenExisting, CreateNew, ReadExisting };

    // Raises EError naming the path when the file cannot be opened (or, with CreateNew,
    // created). CreateNew never overwrites: an existing file is an error.
    TSqliteConnection(const std::string& path, Mode mode);
    ~TSqliteConnection() override;

    sqlite3* Handle() const { return db_; }

    TDbBackend Backend() const override { return TDbBackend::Sqlite; }
    const std::string& Path() const override { return path_; }
    void Exec(const std::string& sql) override;
    TDbStatement Prepare(std::string_view sql) override;
    TDbStatement PrepareReadOnly(const std::string& sql) override;
    std::string ErrorText() const override;
    bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
    // IMMEDIATE takes the write lock at once rather than failing half-way through.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    std::vector<std::string> TableNames() override;
    bool HasTable(const std::string& name) override;
    std::vector<std::pair<std::string, std::string>> TableColumns(
        const std::string& name) override;

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace tavra
