#pragma once
// The user's settings (window places and the like): a small SQLite file outside the project,
// keyed by user name, scope and key. The file is created on the first write only.

#include <memory>
#include <string>

#include "host/project/sqlite_connection.h"

namespace tavra {

class TSettingsStore {
public:
    explicit TSettingsStore(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Empty text for a key that was never written. Keys ignore ASCII letter case.
    std::string Read(const std::string& user, int scope, const std::string& key);
    void Write(const std::string& user, int scope, const std::string& key, const std::string& text);

private:
    // Null when the file does not exist and create is false.
    TSqliteConnection* Connection(bool create);

    std::string path_;
    std::unique_ptr<TSqliteConnection> connection_;
};

}  // namespace tavra
