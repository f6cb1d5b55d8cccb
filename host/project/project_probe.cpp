/*
 * Checks that the file's first 16 bytes are the SQLite header text with its closing zero byte,
 * then opens it read-only and looks for the tavra_maps table. A short file, an open failure or a
 * failed query gives false.
 */
#include "host/project/project_probe.h"

#include <sqlite3.h>

#include <cstring>
#include <fstream>

namespace tavra {

bool IsProjectFile(const std::string& path) {
    // The header first: most files of a folder are not databases at all.
    char header[16] = {};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
            return false;
    }
    sqlite3* db = nullptr;
    bool project = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                               "name = 'tavra_maps'",
                               -1, &statement, nullptr) == SQLITE_OK)
            project = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
    }
    // Closing comes after the open check, so it also runs when the open failed: sqlite3_open_v2
    // can hand back a handle even then, and closing a null handle does nothing.
    sqlite3_close(db);
    return project;
}

}  // namespace tavra
