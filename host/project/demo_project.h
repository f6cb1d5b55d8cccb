#pragma once
// The demo project: a small city on the map "Город" with buildings, roads, parcels and hedges
// (a layer without semantic tables), water pipes on a second map, their semantic tables, lookup
// tables of streets and building types, and ready search templates.

#include <functional>
#include <string>

namespace tavra {

class TDbConnection;

inline constexpr int kDefaultDemoBuildings = 5000;
inline constexpr int kMaxDemoBuildings = 10'000'000;

struct TDemoSummary {
    int Buildings = 0;
    int Roads = 0;
    int Parcels = 0;
    int Pipes = 0;
    int Greenery = 0;  // hedges of the layer without semantic tables
    int Streets = 0;   // rows of the streets lookup table
};

// Writes the project to path, replacing any file there (the new file is built beside it under a
// unique name ending in ".part" and renamed, so a failure leaves the old file). The data is the
// same on every run for the same buildingCount, except that the user who runs it is made a
// database administrator. A "postgresql://" URI names a server database instead, created when
// missing; one transaction replaces everything it held.
TDemoSummary WriteDemoProject(const std::string& path, int buildingCount = kDefaultDemoBuildings);

// Writes a whole project at path (a file or a "postgresql://" URI) as WriteDemoProject does:
// fill gets a connection holding the empty host tables, inside a transaction on a server, or a
// file beside the target renamed into place when fill returns. A failure leaves the old one.
void ReplaceProject(const std::string& path, const std::function<void(TDbConnection&)>& fill);

// Column types a server lacks under SQLite's names (currency, datetime, blob), made once per
// database before ForServer's tables.
void CreateServerColumnTypes(TDbConnection& db);
// CREATE TABLE text in SQLite's words made a server's: the key column "ID" TEXT NOT NULL
// becomes id (add-ons name it unquoted) and REAL the double it is in SQLite.
std::string ForServer(std::string ddl);

// A file (or server database) this function's projects can safely replace: a Tavra project whose maps and layers are
// exactly the demo's (map CITY with BUILDINGS, ROADS, PARCELS and GREENERY, map UTILITIES with
// WATER), whatever its objects and search data.
bool IsDemoProject(const std::string& path);

// True when the server database the URI names is missing or holds no tables.
bool IsEmptyServerDatabase(const std::string& uri);

}  // namespace tavra
