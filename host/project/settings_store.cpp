/*
 * Keeps per-user settings in one SQLite table, opening the connection on first use and keeping it
 * for later calls. Read asks for a connection without creating anything, so reading never makes a
 * file and every failure turns into empty text. Write asks with create set, which makes the folder
 * and the file. When opening an existing regular file fails, Connection renames it aside with a
 * timestamp, reports through the notice and opens once more; a second failure raises ts::EError.
 */
#include "host/project/settings_store.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"

namespace tavra {
namespace {

// "settings.sqlite" -> "settings.sqlite.damaged-20261212-221530" (a number added if taken).
std::string AsideName(const std::string& path) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = path + ".damaged-" + stamp;
    std::error_code ec;
    // The first taken name is retried with "-2", then "-3" and so on. An error from exists ends
    // the loop and keeps the current name.
    for (int n = 2; std::filesystem::exists(name, ec); ++n)
        name = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return name;
}

}  // namespace

TSqliteConnection* TSettingsStore::Open(bool create) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    // A read before any write ends here with null, so reading never creates the file.
    if (!exists && !create) return nullptr;
    if (!exists) {
        const auto folder = std::filesystem::path(path_).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder);
    }
    auto connection = std::make_unique<TSqliteConnection>(
        path_, exists ? TSqliteConnection::Mode::OpenExisting : TSqliteConnection::Mode::CreateNew);
    connection->Exec(
        "CREATE TABLE IF NOT EXISTS tavra_settings ("
        " user_name TEXT NOT NULL, scope INTEGER NOT NULL,"
        " key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL,"
        " PRIMARY KEY (user_name, scope, key))");
    // A table of that name from something else would fail every statement later.
    connection->Prepare("SELECT user_name, scope, key, value FROM tavra_settings LIMIT 0").Step();
    // connection_ is set only after the table check passes, so a failed open leaves it empty and
    // the next call opens again.
    connection_ = std::move(connection);
    return connection_.get();
}

TSqliteConnection* TSettingsStore::Connection(bool create) {
    if (connection_) return connection_.get();
    try {
        return Open(create);
    } catch (const std::exception& e) {
        std::error_code ec;
        // Only a regular file is moved aside. A missing path, a folder, or a rename that fails
        // raises at once.
        if (!std::filesystem::is_regular_file(path_, ec) || !MoveAside(e.what()))
            throw ts::EError("User settings " + path_ + ": " + e.what());
    }
    // After a move the path no longer exists, so a read (create false) gets null here and returns
    // defaults, while a write starts a fresh file.
    try {
        return Open(create);
    } catch (const std::exception& e) {
        throw ts::EError("User settings " + path_ + ": " + e.what());
    }
}

bool TSettingsStore::MoveAside(const std::string& reason) {
    // Any held connection is closed before the file is renamed.
    connection_.reset();
    const std::string aside = AsideName(path_);
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) return false;
    if (notice_)
        notice_("Файл настроек " + path_ + " не читается (" + reason + "); он переименован в " +
                aside + ", настройки начаты заново");
    return true;
}

std::string TSettingsStore::Read(const std::string& user, int scope, const std::string& key) {
    // Stored values that are missing or unreadable are defaults, never errors.
    try {
        TSqliteConnection* connection = Connection(false);
        if (!connection) return {};
        auto s = connection->Prepare(
            "SELECT value FROM tavra_settings WHERE user_name = ? AND scope = ? AND key = ?");
        s.Bind(1, user).Bind(2, std::int64_t{scope}).Bind(3, key);
        // No matching row gives empty text, the same as a key that was never written.
        return s.Step() ? s.Text(0) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void TSettingsStore::Write(const std::string& user, int scope, const std::string& key,
                           const std::string& text) {
    auto s = Connection(true)->Prepare(
        "INSERT INTO tavra_settings(user_name, scope, key, value) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(user_name, scope, key) DO UPDATE SET value = excluded.value");
    // The key column compares without letter case, so writing "Width" after "width" replaces that
    // row's value through ON CONFLICT instead of adding a second row.
    s.Bind(1, user).Bind(2, std::int64_t{scope}).Bind(3, key).Bind(4, text);
    s.Run();
}

}  // namespace tavra
