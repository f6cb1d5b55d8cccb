#include "host/project/pg_statement.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"

namespace tavra {
namespace {

// Type OIDs of the server's catalogue (pg_type.h, which only the server headers carry).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043,
              kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
              kNumeric = 1700, kUuid = 2950;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Runs one command of our own; a failure raises EError with the server's text.
void Command(const TPgHandle& handle, const char* sql) {
    PGresult* r = PQexec(handle.Conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string error = ok ? "" : PgResultError(r);
    PQclear(r);
    if (!ok) handle.Fail(error);
}

}  // namespace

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

TPgStatement::TPgStatement(std::shared_ptr<TPgHandle> handle, std::string name,
                           int parameterCount, bool readOnly)
    : handle_(std::move(handle)),
      name_(std::move(name)),
      readOnly_(readOnly),
      values_(static_cast<std::size_t>(parameterCount)),
      formats_(static_cast<std::size_t>(parameterCount), 0) {}

TPgStatement::~TPgStatement() {
    PQclear(result_);
    PQclear(description_);
    // Fails harmlessly inside a failed transaction; the session ends it then.
    const std::string sql = "DEALLOCATE " + name_;
    PQclear(PQexec(handle_->Conn, sql.c_str()));
}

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

void TPgStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    Slot(index) = std::string(bytes.begin(), bytes.end());
    formats_[static_cast<std::size_t>(index - 1)] = 1;
}

void TPgStatement::BindNull(int index) { Slot(index).reset(); }

void TPgStatement::Execute() {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& v : values_) {
        values.push_back(v ? v->data() : nullptr);
        lengths.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    PGconn* conn = handle_->Conn;
    // A savepoint inside the caller's transaction, a transaction of its own otherwise.
    const bool nested = PQtransactionStatus(conn) != PQTRANS_IDLE;
    if (readOnly_)
        Command(*handle_, nested ? "SAVEPOINT tavra_query; SET LOCAL transaction_read_only = on"
                             : "BEGIN READ ONLY");
    result_ = PQexecPrepared(conn, name_.c_str(), static_cast<int>(values.size()), values.data(),
                             lengths.data(), formats_.data(), 0);
    const ExecStatusType status = PQresultStatus(result_);
    const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    const std::string error = ok ? "" : PgResultError(result_);
    if (readOnly_) {
        const char* end = nested ? (ok ? "RELEASE tavra_query"
                                       : "ROLLBACK TO tavra_query; RELEASE tavra_query")
                                 : (ok ? "COMMIT" : "ROLLBACK");
        PQclear(PQexec(conn, end));
    }
    if (!ok) {
        PQclear(result_);
        result_ = nullptr;
        handle_->Fail(error);
    }
}

bool TPgStatement::Step() {
    if (!result_) {
        Execute();
        row_ = 0;
    } else if (row_ < PQntuples(result_)) {
        ++row_;
    }
    return row_ < PQntuples(result_);
}

void TPgStatement::Reset() {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    for (auto& v : values_) v.reset();
    std::fill(formats_.begin(), formats_.end(), 0);
}

const PGresult* TPgStatement::Shape() const {
    if (result_) return result_;
    if (!description_) {
        description_ = PQdescribePrepared(handle_->Conn, name_.c_str());
        if (PQresultStatus(description_) != PGRES_COMMAND_OK) {
            const std::string error = PgResultError(description_);
            PQclear(description_);
            description_ = nullptr;
            handle_->Fail(error);
        }
    }
    return description_;
}

int TPgStatement::ColumnCount() const { return PQnfields(Shape()); }

std::string TPgStatement::ColumnName(int column) const {
    const char* name = PQfname(Shape(), column);
    return name ? name : "";
}

std::string TPgStatement::ColumnDeclaredType(int column) const {
    return PgTypeName(PQftype(Shape(), column));
}

TDbValueType TPgStatement::ValueType(int column) const {
    if (PQgetisnull(result_, row_, column)) return TDbValueType::Null;
    switch (PQftype(result_, column)) {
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

double TPgStatement::Float(int column) const {
    const std::string_view text = TextView(column);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view TPgStatement::TextView(int column) const {
    if (PQgetisnull(result_, row_, column)) return {};
    const char* text = PQgetvalue(result_, row_, column);
    // Booleans read as SQLite stores them.
    if (PQftype(result_, column) == kBool) return text[0] == 't' ? "1" : "0";
    return std::string_view(text, static_cast<std::size_t>(PQgetlength(result_, row_, column)));
}

std::vector<std::uint8_t> TPgStatement::Blob(int column) const {
    const std::string_view text = TextView(column);
    std::vector<std::uint8_t> bytes;
    if (PQftype(result_, column) == kBytea && text.size() >= 2 && text[0] == '\\' &&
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
