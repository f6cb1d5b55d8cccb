#include "host/project/settings_store.h"

#include <filesystem>

#include "platform/errors.h"

namespace tavra {

TSqliteConnection* TSettingsStore::Connection(bool create) {
    if (connection_) return connection_.get();
    const bool exists = std::filesystem::exists(path_);
    if (!exists && !create) return nullptr;
    try {
        if (!exists) {
            const auto folder = std::filesystem::path(path_).parent_path();
            if (!folder.empty()) std::filesystem::create_directories(folder);
        }
        auto connection = std::make_unique<TSqliteConnection>(
            path_,
            exists ? TSqliteConnection::Mode::OpenExisting : TSqliteConnection::Mode::CreateNew);
        connection->Exec(
            "CREATE TABLE IF NOT EXISTS tavra_settings ("
            " user_name TEXT NOT NULL, scope INTEGER NOT NULL,"
            " key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL,"
            " PRIMARY KEY (user_name, scope, key))");
        connection_ = std::move(connection);
    } catch (const std::exception& e) {
        throw ts::EError("User settings " + path_ + ": " + e.what());
    }
    return connection_.get();
}

std::string TSettingsStore::Read(const std::string& user, int scope, const std::string& key) {
    TSqliteConnection* connection = Connection(false);
    if (!connection) return {};
    auto s = connection->Prepare(
        "SELECT value FROM tavra_settings WHERE user_name = ? AND scope = ? AND key = ?");
    s.Bind(1, user).Bind(2, std::int64_t{scope}).Bind(3, key);
    return s.Step() ? s.Text(0) : std::string();
}

void TSettingsStore::Write(const std::string& user, int scope, const std::string& key,
                           const std::string& text) {
    auto s = Connection(true)->Prepare(
        "INSERT INTO tavra_settings(user_name, scope, key, value) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(user_name, scope, key) DO UPDATE SET value = excluded.value");
    s.Bind(1, user).Bind(2, std::int64_t{scope}).Bind(3, key).Bind(4, text);
    s.Run();
}

}  // namespace tavra
