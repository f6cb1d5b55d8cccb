#pragma once
// A prepared PostgreSQL statement. It runs at its first step and keeps the whole result in
// text form; values are read from that text, typed by the column's type: integers and booleans
// as Integer, float and numeric as Float, bytea as Blob, everything else (dates included, as
// ISO text) as Text.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/project/db_statement.h"
#include "host/project/pg_connection.h"

namespace tavra {

class TPgStatement final : public TDbStatementImpl {
public:
    // readOnly runs each execution in a read-only transaction (or savepoint), so that SQL from
    // outside the host cannot change the database.
    TPgStatement(std::shared_ptr<TPgHandle> handle, std::string name, int parameterCount,
                 bool readOnly);
    TPgStatement(const TPgStatement&) = delete;
    TPgStatement& operator=(const TPgStatement&) = delete;
    ~TPgStatement() override;

    void BindText(int index, std::string_view text) override;
    void BindInt(int index, std::int64_t value) override;
    void BindFloat(int index, double value) override;
    void BindBlob(int index, const std::vector<std::uint8_t>& bytes) override;
    void BindNull(int index) override;

    bool Step() override;
    void Reset() override;

    int ParameterCount() const override { return static_cast<int>(values_.size()); }
    int ColumnCount() const override;
    std::string ColumnName(int column) const override;
    std::string ColumnDeclaredType(int column) const override;
    TDbValueType ValueType(int column) const override;
    std::int64_t Int(int column) const override;
    double Float(int column) const override;
    std::string_view TextView(int column) const override;
    std::vector<std::uint8_t> Blob(int column) const override;

private:
    std::optional<std::string>& Slot(int index);
    void Execute();
    // The result to read column names and types from: the rows once run, else a description.
    const PGresult* Shape() const;

    std::shared_ptr<TPgHandle> handle_;
    std::string name_;
    bool readOnly_;
    std::vector<std::optional<std::string>> values_;
    std::vector<int> formats_;
    PGresult* result_ = nullptr;
    mutable PGresult* description_ = nullptr;
    int row_ = -1;
};

// The SQL type name the host's type codes know for a PostgreSQL type, or "" for others.
std::string PgTypeName(unsigned int typeOid);

}  // namespace tavra
