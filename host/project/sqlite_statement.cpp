/*
 * Wraps one prepared statement for the generic statement interface. Every bind goes through Check,
 * which turns a code other than SQLITE_OK into EError with the connection's message. Step reports
 * a row, the end, or throws. Text and blob reads point into SQLite's buffers: TextView stays valid
 * only until the statement moves, while Blob copies.
 */
#include "host/project/sqlite_statement.h"

#include "platform/errors.h"

namespace tavra {
namespace {

// SQLite records statement errors on the connection, so the message is read from db.
void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw ts::EError(std::string("SQLite: ") + sqlite3_errmsg(db));
}

}  // namespace

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(stmt_); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end as soon as the call returns.
void TSqliteStatement::BindText(int index, std::string_view text) {
    Check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT));
}

void TSqliteStatement::BindInt(int index, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(stmt_, index, value));
}

void TSqliteStatement::BindFloat(int index, double value) {
    Check(db_, sqlite3_bind_double(stmt_, index, value));
}

void TSqliteStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    // A zero-length blob, not NULL: an empty stream is still a stream.
    Check(db_, sqlite3_bind_zeroblob(stmt_, index, 0));
    if (!bytes.empty())
        Check(db_, sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

void TSqliteStatement::BindNull(int index) { Check(db_, sqlite3_bind_null(stmt_, index)); }

// Any other code, such as busy after the timeout or a constraint failure, raises EError.
bool TSqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw ts::EError(std::string("SQLite: ") + sqlite3_errmsg(db_));
}

void TSqliteStatement::Reset() {
    // Reset's result is not checked. Clearing the bindings sets every parameter to NULL, so the
    // next run cannot pick up old values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string TSqliteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

std::string TSqliteStatement::ColumnDeclaredType(int column) const {
    // The declared type is null for expression columns, and the empty string stands in for it.
    const char* declared = sqlite3_column_decltype(stmt_, column);
    return declared ? declared : "";
}

TDbValueType TSqliteStatement::ValueType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL:
            return TDbValueType::Null;
        case SQLITE_INTEGER:
            return TDbValueType::Integer;
        case SQLITE_FLOAT:
            return TDbValueType::Float;
        case SQLITE_TEXT:
            return TDbValueType::Text;
        // The only storage class left is SQLITE_BLOB.
        default:
            return TDbValueType::Blob;
    }
}

std::string_view TSqliteStatement::TextView(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    // The byte count is read after the text pointer, so it measures the converted text.
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<std::uint8_t> TSqliteStatement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    // A zero-length blob gives a null pointer, which becomes an empty vector.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{};
}

}  // namespace tavra
