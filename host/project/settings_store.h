#pragma once
// The user's settings (window places and the like): a small SQLite file outside the project,
// keyed by user name, scope and key. The file is created on the first write only. A file that
// cannot be read as settings never stops work: it is moved aside, said so once, and a fresh
// one is started.

#include <functional>
#include <memory>
#include <string>

#include "host/project/sqlite_connection.h"

namespace tavra {

class TSettingsStore {
public:
    // Told the message about a damaged file moved aside.
    using TNotice = std::function<void(const std::string& message)>;

    explicit TSettingsStore(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    void SetNotice(TNotice notice) { notice_ = std::move(notice); }

    // Empty text for a key that was never written, or when the file cannot be read. Keys ignore
    // ASCII letter case.
    std::string Read(const std::string& user, int scope, const std::string& key);
    // Raises only when no settings file can be written at all (a folder without rights).
    void Write(const std::string& user, int scope, const std::string& key, const std::string& text);

private:
    // Null when the file does not exist and create is false.
    TSqliteConnection* Connection(bool create);
    TSqliteConnection* Open(bool create);
    // Renames the damaged file beside itself and tells why; false when it cannot be moved.
    bool MoveAside(const std::string& reason);

    std::string path_;
    std::unique_ptr<TSqliteConnection> connection_;
    TNotice notice_;
};

}  // namespace tavra
