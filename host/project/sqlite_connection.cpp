#include "host/project/sqlite_connection.h"

#include <filesystem>

#include "platform/errors.h"

namespace tavra {

TSqliteConnection::TSqliteConnection(const std::string& path, Mode mode) : path_(path) {
    if (mode == Mode::CreateNew && std::filesystem::exists(path))
        throw ts::EError("Cannot create " + path + ": the file exists");
    if (mode != Mode::CreateNew) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status))
            throw ts::EError("Cannot open " + path + ": it is a folder, not a project file");
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw ts::EError("Cannot open " + path + ": it is not a regular file");
        if (!std::filesystem::is_regular_file(status))
            throw ts::EError("Cannot open " + path + ": no such file");
    }
    const int flags =
        SQLITE_OPEN_NOMUTEX | (mode == Mode::ReadExisting ? SQLITE_OPEN_READONLY
                                                          : SQLITE_OPEN_READWRITE) |
        (mode == Mode::CreateNew ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw ts::EError("Cannot open " + path + ": " + text);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another host on the same file holds its lock only for short writes.
    sqlite3_busy_timeout(db_, 5000);
}

TSqliteConnection::~TSqliteConnection() { sqlite3_close_v2(db_); }

void TSqliteConnection::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : ErrorText();
        sqlite3_free(message);
        throw ts::EError("SQLite: " + text);
    }
}

TSqliteStatement TSqliteConnection::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw ts::EError("SQLite: " + ErrorText());
    return TSqliteStatement(db_, stmt);
}

std::string TSqliteConnection::ErrorText() const { return sqlite3_errmsg(db_); }

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace tavra
