#pragma once
// A prepared PostgreSQL statement. It runs at its first step and receives its rows one at a
// time, in text form, so that a result of any size takes the memory of one row; values are read
// from that text, typed by the column's type: integers and booleans as Integer, float and
// numeric as Float, bytea as Blob, everything else (dates included, as ISO text) as Text.
// While its rows arrive it holds the connection. A read that comes meanwhile runs on a side
// connection when the rows are read outside any transaction of the host; otherwise the rows
// still to come are taken into the statement's memory (TPgStream::Drain) to free it.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/project/db_statement.h"
#include "host/project/pg_connection.h"

namespace tavra {

class TPgStatement final : public TDbStatementImpl, public TPgStream {
public:
    // readOnly runs each execution in a read-only transaction (or savepoint), so that SQL from
    // outside the host cannot change the database.
    // sql: the text (with $n placeholders), for a side connection; description: the
    // statement's, owned from here on; prepared: whether the main connection has it as name
    // already (else it prepares it when it first runs it).
    TPgStatement(std::shared_ptr<TPgHandle> handle, std::string name, std::string sql,
                 int parameterCount, bool readOnly, PGresult* description, bool prepared);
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

    void Drain() override;

private:
    enum class TState { Idle, Streaming, Drained, Done };

    std::optional<std::string>& Slot(int index);
    // Sends the statement; its rows follow one by one.
    void Start();
    // Sends it on conn, whose streaming slot is slot; false when conn is a side connection
    // found dead before the statement went out.
    bool Send(PGconn* conn, TPgStream** slot, bool side);
    // The next row's result, or null at the end; an error's text goes to error.
    PGresult* NextResult(std::string& error);
    // Gives the connection back and ends the read-only transaction or savepoint.
    void End(bool ok);
    // Stops a run, whatever its state, and forgets its rows.
    void Abandon();
    // The text of a column of the current row; none for NULL or no row.
    std::optional<std::string_view> Cell(int column) const;
    unsigned int TypeOf(int column) const;
    // The result to read column names and types from: the row once run, else a description.
    const PGresult* Shape() const { return result_ ? result_ : description_; }
    // Only reads: SQL from outside (read-only) or the host's own SELECT.
    bool Reads() const;

    std::shared_ptr<TPgHandle> handle_;
    std::string name_;
    std::string sql_;
    bool readOnly_;
    bool prepared_;
    // The connection of the current run, and its slot for the streaming statement.
    PGconn* conn_ = nullptr;
    TPgStream** slot_ = nullptr;
    bool onSide_ = false;
    bool mainOnly_ = false;        // a side failed before its first row: run on the main one
    std::int64_t delivered_ = 0;  // rows of the current run so far
    std::vector<std::optional<std::string>> values_;
    std::vector<int> formats_;
    TState state_ = TState::Idle;
    PGresult* result_ = nullptr;  // the current row while streaming
    PGresult* description_ = nullptr;
    std::vector<unsigned int> types_;  // of the columns
    // Drained rows: every cell's text one after another, where each starts, which are NULL.
    std::string cells_;
    std::vector<std::size_t> cellStarts_;
    std::vector<bool> nulls_;
    std::int64_t drainedRows_ = 0;
    std::string drainError_;  // raised when the drained rows are used up
    std::int64_t row_ = -1;   // among the drained rows
    const char* endOk_ = nullptr;
    const char* endFailed_ = nullptr;
};

// The SQL type name the host's type codes know for a PostgreSQL type, or "" for others.
std::string PgTypeName(unsigned int typeOid);

}  // namespace tavra
