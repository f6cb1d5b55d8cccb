/*
 * Runs one SQL statement over the shared PostgreSQL handle and reads its result row by row in text
 * format. Step starts the statement on first use: on a side connection when the main one is
 * streaming rows read outside a transaction, otherwise on the main connection after settling it
 * and preparing the statement there once. Rows arrive in single-row mode. When another command
 * needs the main connection, Drain copies the remaining rows into one flat buffer, and Step then
 * walks that buffer. Read-only statements run inside a read-only transaction or savepoint that End
 * closes once the rows stop, and Abandon stops a statement part way.
 */
#include "host/project/pg_statement.h"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"

namespace tavra {
namespace {

// Type OIDs of the server's catalogue (pg_type.h, which only the server headers carry).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043,
              kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
              kNumeric = 1700, kUuid = 2950;

// Value of one hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Declared SQL type for ColumnDeclaredType. The OID type reads as BIGINT, and any type not listed,
// timestamp with time zone among them, gives an empty string.
std::string PgTypeName(unsigned int typeOid) {
    switch (typeOid) {
        case kBool: return "BOOLEAN";
        case kBytea: return "BYTEA";
        case kInt8: return "BIGINT";
        case kInt2: return "SMALLINT";
        case kInt4: return "INTEGER";
        case kOid: return "BIGINT";
        case kText: return "TEXT";
        case kFloat4: return "REAL";
        case kFloat8: return "DOUBLE PRECISION";
        case kBpchar: return "CHARACTER";
        case kVarchar: return "VARCHAR";
        case kDate: return "DATE";
        case kTime: return "TIME";
        case kTimestamp: return "TIMESTAMP";
        case kNumeric: return "NUMERIC";
        case kUuid: return "UUID";
        default: return "";
    }
}

// Parameters start unbound, which sends them as NULL, in text format. prepared says whether name_
// already exists on the main connection, so Start prepares it only when it is false.
TPgStatement::TPgStatement(std::shared_ptr<TPgHandle> handle, std::string name, std::string sql,
                           int parameterCount, bool readOnly, PGresult* description,
                           bool prepared)
    : handle_(std::move(handle)),
      name_(std::move(name)),
      sql_(std::move(sql)),
      readOnly_(readOnly),
      prepared_(prepared),
      values_(static_cast<std::size_t>(parameterCount)),
      formats_(static_cast<std::size_t>(parameterCount), 0),
      description_(description) {
    // The count of these types fixes how many cells make up one drained row in Cell.
    for (int c = 0; c < PQnfields(description_); ++c) types_.push_back(PQftype(description_, c));
}

// Abandon ends any stream and clears the handle's streaming slot first, so Release sees whether
// the main connection is free.
TPgStatement::~TPgStatement() {
    Abandon();
    PQclear(description_);
    if (prepared_) handle_->Release(name_);
}

// Parameters are numbered from 1, as in $1: with two parameters, index 3 raises EError. Each bind
// resets its slot to text format, so only BindBlob leaves a slot binary.
std::optional<std::string>& TPgStatement::Slot(int index) {
    if (index < 1 || index > static_cast<int>(values_.size()))
        throw ts::EError("PostgreSQL: parameter " + std::to_string(index) +
                         " is out of range (the statement takes " +
                         std::to_string(values_.size()) + ")");
    formats_[static_cast<std::size_t>(index - 1)] = 0;
    return values_[static_cast<std::size_t>(index - 1)];
}

void TPgStatement::BindText(int index, std::string_view text) { Slot(index) = std::string(text); }

void TPgStatement::BindInt(int index, std::int64_t value) { Slot(index) = std::to_string(value); }

void TPgStatement::BindFloat(int index, double value) {
    // Shortest text that reads back to the same double, whatever the process locale.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    Slot(index) = std::string(buffer, end);
}

// Sends the bytes as a binary parameter, so they need no escaping. Slot has already checked the
// index before the format is written.
void TPgStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    Slot(index) = std::string(bytes.begin(), bytes.end());
    formats_[static_cast<std::size_t>(index - 1)] = 1;
}

void TPgStatement::BindNull(int index) { Slot(index).reset(); }

// Decides whether a side connection may run the statement. It qualifies only when it is read-only
// or its text begins exactly with "SELECT ", so "select ..." stays on the main connection.
bool TPgStatement::Reads() const {
    return readOnly_ || std::string_view(sql_).starts_with("SELECT ");
}

void TPgStatement::Start() {
    // While the main connection streams rows read outside the host's transactions, another
    // read goes to a side connection rather than taking those rows into memory.
    TPgSide* side = handle_->Streaming && handle_->StreamingOutsideTransaction && Reads() &&
                            !mainOnly_
                        ? handle_->FreeSide()
                        : nullptr;
    if (side && Send(side->Conn, &side->Streaming, true)) return;
    // A side found dead on the way leaves the statement to the main connection.
    handle_->Settle();
    // Preparing happens on the first run and only once, on the main connection; a failure raises
    // with the server's text.
    if (!prepared_) {
        PGresult* r = PQprepare(handle_->Conn, name_.c_str(), sql_.c_str(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string error = ok ? "" : PgResultError(r);
        PQclear(r);
        if (!ok) handle_->Fail(error);
        prepared_ = true;
    }
    Send(handle_->Conn, &handle_->Streaming, false);
}

// Registers the statement in slot (the handle's or the side's streaming pointer) so that
// connection's owner can find and drain it. Returns false only for a dead side connection; every
// other failure raises.
bool TPgStatement::Send(PGconn* conn, TPgStream** slot, bool side) {
    conn_ = conn;
    slot_ = slot;
    onSide_ = side;
    delivered_ = 0;
    endOk_ = endFailed_ = nullptr;
    // A savepoint inside the caller's transaction, a transaction of its own otherwise; it ends
    // when the last row has arrived.
    const bool nested = PQtransactionStatus(conn) != PQTRANS_IDLE;
    // Only read-only statements get this wrapper. For the others endOk_ and endFailed_ stay null,
    // so End only clears the slot.
    if (readOnly_) {
        PGresult* r = PQexec(conn, nested
                                       ? "SAVEPOINT tavra_query; SET LOCAL transaction_read_only = on"
                                       : "BEGIN READ ONLY");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string error = ok ? "" : PgResultError(r);
        PQclear(r);
        if (!ok) {
            if (side && PQstatus(conn) == CONNECTION_BAD) return false;
            handle_->Fail(error, conn);
        }
        endOk_ = nested ? "RELEASE tavra_query" : "COMMIT";
        endFailed_ = nested ? "ROLLBACK TO tavra_query; RELEASE tavra_query" : "ROLLBACK";
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
    // An unbound parameter passes a null pointer with length 0, which libpq sends as NULL.
    for (const auto& v : values_) {
        values.push_back(v ? v->data() : nullptr);
        lengths.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    const int count = static_cast<int>(values.size());
    // The statement is prepared on the main connection only; a side parses the text anew.
    const int sent = side ? PQsendQueryParams(conn, sql_.c_str(), count, nullptr, values.data(),
                                              lengths.data(), formats_.data(), 0)
                          : PQsendQueryPrepared(conn, name_.c_str(), count, values.data(),
                                                lengths.data(), formats_.data(), 0);
    if (!sent) {
        const std::string error = PgFirstLine(PQerrorMessage(conn));
        // Rolls back the wrapper opened above before reporting the failure.
        End(false);
        if (side && PQstatus(conn) == CONNECTION_BAD) return false;
        handle_->Fail(error, conn);
    }
    // Rows one at a time: a result of a million rows is never held whole.
    PQsetSingleRowMode(conn);
    state_ = TState::Streaming;
    *slot = this;
    // Start consults this flag before offering a side connection to a later read.
    if (!side) handle_->StreamingOutsideTransaction = !nested;
    return true;
}

// Clears the slot only if this statement still holds it, then runs the chosen end command once.
// Nulling the pointers makes a second End do nothing.
void TPgStatement::End(bool ok) {
    if (slot_ && *slot_ == this) *slot_ = nullptr;
    const char* end = ok ? endOk_ : endFailed_;
    if (end) PQclear(PQexec(conn_, end));
    endOk_ = endFailed_ = nullptr;
}

// Returns the next row, or null once libpq has no more results, which leaves the connection free
// for a new command. The closing zero-row result and command results are skipped, and only the
// first error is kept.
PGresult* TPgStatement::NextResult(std::string& error) {
    for (;;) {
        PGresult* r = PQgetResult(conn_);
        if (!r) return nullptr;
        switch (PQresultStatus(r)) {
            case PGRES_SINGLE_TUPLE:
                return r;
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK:
            case PGRES_EMPTY_QUERY:
                break;
            default:
                if (error.empty()) error = PgResultError(r);
                break;
        }
        PQclear(r);
    }
}

// The previous row's result is freed before fetching, so a view from Cell is valid only until the
// next Step.
bool TPgStatement::Step() {
    if (state_ == TState::Idle) Start();
    PQclear(result_);
    result_ = nullptr;
    switch (state_) {
        case TState::Streaming: {
            std::string error;
            result_ = NextResult(error);
            if (result_) {
                ++delivered_;
                return true;
            }
            state_ = TState::Done;
            End(error.empty());
            // A side connection that died while idle (the server restarted) says so only now:
            // the main connection runs the statement instead.
            if (!error.empty() && onSide_ && delivered_ == 0 && PQstatus(conn_) == CONNECTION_BAD) {
                // mainOnly_ stops the retried Start from picking a side again. The retry happens
                // only when no row was delivered, so the caller never sees a row twice.
                mainOnly_ = true;
                state_ = TState::Idle;
                const bool row = Step();
                mainOnly_ = false;
                return row;
            }
            if (!error.empty()) handle_->Fail(error, conn_);
            return false;
        }
        case TState::Drained:
            // Drain left row_ at -1: with three drained rows, Step returns true for rows 0, 1 and
            // 2 and false on the fourth.
            if (++row_ < drainedRows_) return true;
            state_ = TState::Done;
            // An error met while draining is raised only when the caller reaches the end, after
            // the rows received before it.
            if (!drainError_.empty()) {
                const std::string error = std::move(drainError_);
                drainError_.clear();
                handle_->Fail(error, conn_);
            }
            return false;
        default:
            return false;
    }
}

// Cells go end to end in cells_, with one entry per cell in cellStarts_ and nulls_, row after row.
// End then closes the wrapper and clears the slot, freeing the connection.
void TPgStatement::Drain() {
    // The row the caller stands on stays in result_ until the next step; the rest come here.
    std::string error;
    while (PGresult* r = NextResult(error)) {
        for (int c = 0; c < PQnfields(r); ++c) {
            nulls_.push_back(PQgetisnull(r, 0, c) != 0);
            cellStarts_.push_back(cells_.size());
            cells_.append(PQgetvalue(r, 0, c), static_cast<std::size_t>(PQgetlength(r, 0, c)));
        }
        ++drainedRows_;
        PQclear(r);
    }
    row_ = -1;
    state_ = TState::Drained;
    drainError_ = error;
    End(error.empty());
}

void TPgStatement::Abandon() {
    if (state_ == TState::Streaming) {
        // Most statements are left after their one row with only the end to come; a long one
        // is asked to stop sending what nobody will read (a request on a connection of its own).
        std::string ignored;
        // A non-null r after this loop means 16 results were read and more are coming. A cancel
        // request is then sent, and the rest are read and discarded.
        int left = 16;
        PGresult* r = nullptr;
        while (left-- > 0 && (r = NextResult(ignored))) PQclear(r);
        if (r) {
            if (PGcancel* cancel = PQgetCancel(conn_)) {
                char message[256];
                PQcancel(cancel, message, sizeof message);
                PQfreeCancel(cancel);
            }
            while ((r = NextResult(ignored))) PQclear(r);
        }
        // Any server error met here, one caused by the cancel included, chooses rollback over
        // commit.
        End(ignored.empty());
    }
    PQclear(result_);
    result_ = nullptr;
    cells_.clear();
    cellStarts_.clear();
    nulls_.clear();
    drainedRows_ = 0;
    drainError_.clear();
    row_ = -1;
    state_ = TState::Idle;
}

// Also drops every binding, so each parameter is NULL in text format until bound again.
void TPgStatement::Reset() {
    Abandon();
    for (auto& v : values_) v.reset();
    std::fill(formats_.begin(), formats_.end(), 0);
}

// After a drain, the cell index is row_ times the column count plus column; with two columns, row
// 1 column 0 is cell 2, ending where cell 3 starts. Returns nullopt for NULL, a bad column or no
// current row.
std::optional<std::string_view> TPgStatement::Cell(int column) const {
    if (column < 0 || column >= static_cast<int>(types_.size())) return std::nullopt;
    if (result_) {
        if (PQgetisnull(result_, 0, column)) return std::nullopt;
        return std::string_view(PQgetvalue(result_, 0, column),
                                static_cast<std::size_t>(PQgetlength(result_, 0, column)));
    }
    if (state_ != TState::Drained || row_ < 0) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(row_) * types_.size() +
                           static_cast<std::size_t>(column);
    if (at >= cellStarts_.size() || nulls_[at]) return std::nullopt;
    const std::size_t end = at + 1 < cellStarts_.size() ? cellStarts_[at + 1] : cells_.size();
    return std::string_view(cells_).substr(cellStarts_[at], end - cellStarts_[at]);
}

unsigned int TPgStatement::TypeOf(int column) const {
    return column >= 0 && column < static_cast<int>(types_.size())
               ? types_[static_cast<std::size_t>(column)]
               : 0;
}

// Names, counts and declared types come from Shape()'s result, not from types_.
int TPgStatement::ColumnCount() const { return PQnfields(Shape()); }

std::string TPgStatement::ColumnName(int column) const {
    const char* name = PQfname(Shape(), column);
    return name ? name : "";
}

std::string TPgStatement::ColumnDeclaredType(int column) const {
    return PgTypeName(PQftype(Shape(), column));
}

// Booleans count as integers to match TextView's 0/1, and NUMERIC counts as a float; dates, UUIDs
// and other types report Text.
TDbValueType TPgStatement::ValueType(int column) const {
    if (!Cell(column)) return TDbValueType::Null;
    switch (TypeOf(column)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return TDbValueType::Integer;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return TDbValueType::Float;
        case kBytea:
            return TDbValueType::Blob;
        default:
            return TDbValueType::Text;
    }
}

// Text that stops at a fraction or exponent goes through Float: "3.7" gives 3, "-2.5" gives -2,
// "1e3" gives 1000. Text that fails integer parsing takes that path too, and a non-finite value
// gives 0.
std::int64_t TPgStatement::Int(int column) const {
    const std::string_view text = TextView(column);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A fraction or an exponent: as SQLite does, the number truncated toward zero.
    if (error == std::errc() && (end == text.data() + text.size() || (*end != '.' && *end != 'e' &&
                                                                       *end != 'E')))
        return value;
    const double d = Float(column);
    return std::isfinite(d) ? static_cast<std::int64_t>(d) : 0;
}

// A cell that does not parse, NULL included, reads as 0.
double TPgStatement::Float(int column) const {
    const std::string_view text = TextView(column);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A NULL or missing cell reads as empty text.
std::string_view TPgStatement::TextView(int column) const {
    const std::optional<std::string_view> text = Cell(column);
    if (!text) return {};
    // Booleans read as SQLite stores them.
    if (TypeOf(column) == kBool) return !text->empty() && text->front() == 't' ? "1" : "0";
    return *text;
}

// BYTEA arrives as "\x" followed by two hex digits per byte, so "\x0aff" gives 0x0a and 0xff. Any
// other column gives its text's bytes unchanged.
std::vector<std::uint8_t> TPgStatement::Blob(int column) const {
    const std::string_view text = TextView(column);
    std::vector<std::uint8_t> bytes;
    if (TypeOf(column) == kBytea && text.size() >= 2 && text[0] == '\\' &&
        text[1] == 'x') {
        bytes.reserve((text.size() - 2) / 2);
        for (std::size_t i = 2; i + 1 < text.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[i]) * 16 +
                                                      HexDigit(text[i + 1])));
        return bytes;
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace tavra
