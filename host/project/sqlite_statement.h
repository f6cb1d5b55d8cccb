#pragma once
// A prepared SQLite statement. Binding and reading use the C API directly so that stepping
// through a large result allocates nothing per row.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/project/db_statement.h"

namespace tavra {

class TSqliteStatement final : public TDbStatementImpl {
public:
    // Takes ownership of a statement prepared on db.
    TSqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    ~TSqliteStatement() override;

    sqlite3_stmt* Get() const { return stmt_; }

    void BindText(int index, std::string_view text) override;
    void BindInt(int index, std::int64_t value) override;
    void BindFloat(int index, double value) override;
    void BindBlob(int index, const std::vector<std::uint8_t>& bytes) override;
    void BindNull(int index) override;

    bool Step() override;
    void Reset() override;

    int ParameterCount() const override { return sqlite3_bind_parameter_count(stmt_); }
    int ColumnCount() const override { return sqlite3_column_count(stmt_); }
    std::string ColumnName(int column) const override;
    std::string ColumnDeclaredType(int column) const override;
    TDbValueType ValueType(int column) const override;
    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double Float(int column) const override { return sqlite3_column_double(stmt_, column); }
    std::string_view TextView(int column) const override;
    std::vector<std::uint8_t> Blob(int column) const override;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace tavra
