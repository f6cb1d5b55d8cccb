#pragma once
// A prepared SQLite statement with one owner. Binding and reading use the C API directly so
// that stepping through a large result allocates nothing per row.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace tavra {

class TSqliteStatement {
public:
    TSqliteStatement() = default;
    // Takes ownership of a statement prepared on db.
    TSqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    TSqliteStatement(TSqliteStatement&& other) noexcept;
    TSqliteStatement& operator=(TSqliteStatement&& other) noexcept;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    ~TSqliteStatement();

    sqlite3_stmt* Get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

    // Parameters count from 1, as in SQLite.
    TSqliteStatement& Bind(int index, std::string_view text);
    TSqliteStatement& Bind(int index, std::int64_t value);
    TSqliteStatement& Bind(int index, double value);
    TSqliteStatement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);
    TSqliteStatement& BindNull(int index);
    TSqliteStatement& Bind(int index, const ts::TVariant& value);

    // True when a row is available; false when done. Raises EError on failure.
    bool Step();
    // Runs a statement that returns no rows and makes it ready to run again.
    void Run();
    void Reset();

    int ColumnCount() const { return sqlite3_column_count(stmt_); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Float(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string Text(int column) const;
    std::string_view TextView(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace tavra
