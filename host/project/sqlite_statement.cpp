#include "host/project/sqlite_statement.h"

#include <utility>

#include "host/project/ole_date.h"
#include "platform/errors.h"

namespace tavra {
namespace {

void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw ts::EError(std::string("SQLite: ") + sqlite3_errmsg(db));
}

}  // namespace

TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(stmt_); }

TSqliteStatement& TSqliteStatement::Bind(int index, std::string_view text) {
    Check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT));
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, double value) {
    Check(db_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

TSqliteStatement& TSqliteStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    // A zero-length blob, not NULL: an empty stream is still a stream.
    Check(db_, sqlite3_bind_zeroblob(stmt_, index, 0));
    if (!bytes.empty())
        Check(db_, sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

TSqliteStatement& TSqliteStatement::BindNull(int index) {
    Check(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, const ts::TVariant& value) {
    switch (value.Type()) {
        case ts::varEmpty:
        case ts::varNull:
            return BindNull(index);
        case ts::varBoolean:
            return Bind(index, std::int64_t{value.AsBool() ? 1 : 0});
        case ts::varUInt64:
            return Bind(index, static_cast<std::int64_t>(value.AsUInt()));
        case ts::varCurrency:
            return Bind(index, static_cast<double>(value.AsInt()) / 10000.0);
        case ts::varDate:
            return Bind(index, std::string_view(OleDateToIsoText(value.AsFloat())));
        case ts::varSingle:
        case ts::varDouble:
            return Bind(index, value.AsFloat());
        case ts::varOleStr:
        case ts::varString:
        case ts::varUString:
            return Bind(index, std::string_view(value.AsText()));
        case ts::varByteArray:
            return BindBlob(index, value.AsBytes());
        case ts::varSmallint:
        case ts::varInteger:
        case ts::varShortInt:
        case ts::varByte:
        case ts::varWord:
        case ts::varLongWord:
        case ts::varInt64:
            return Bind(index, value.AsInt());
        default:
            break;
    }
    throw ts::EError("A query parameter of variant type " + std::to_string(value.Type()) +
                     " cannot be passed to the database");
}

bool TSqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw ts::EError(std::string("SQLite: ") + sqlite3_errmsg(db_));
}

void TSqliteStatement::Run() {
    while (Step()) {
    }
    Reset();
}

void TSqliteStatement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string TSqliteStatement::Text(int column) const { return std::string(TextView(column)); }

std::string_view TSqliteStatement::TextView(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<std::uint8_t> TSqliteStatement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{};
}

}  // namespace tavra
