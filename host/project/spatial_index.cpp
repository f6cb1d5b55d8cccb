#include "host/project/spatial_index.h"

#include <cmath>
#include <string>

#include "host/project/project_schema.h"
#include "host/project/db_transaction.h"
#include "platform/errors.h"

namespace tavra {
namespace {

constexpr char kWalkFunction[] = "tavra_walk";

// The layer key of an object: its layer's rowid spaced out (see kLayerKeySpacing); the upper
// bound is one more, which the single-precision tree rounds up to the next float, so that no
// box is flat in the layer dimension (a flat box has no volume for the R* heuristics to weigh).
std::string KeyOf(const char* layerId) {
    return std::string("coalesce((SELECT rowid FROM tavra_layers WHERE id = ") + layerId +
           "), 0) * 1099511627776.0";
}

std::string IndexRow(const char* o) {
    const std::string p(o);
    const std::string key = KeyOf((p + ".layer_id").c_str());
    return p + ".rowid, min(" + p + ".x1, " + p + ".x2), max(" + p + ".x1, " + p + ".x2), min(" +
           p + ".y1, " + p + ".y2), max(" + p + ".y1, " + p + ".y2), " + key + ", " + key + " + 1";
}

std::string SetLayerKey(const char* key, const char* layerId) {
    return std::string("UPDATE tavra_objects_rtree SET layer1 = ") + key + ", layer2 = " + key +
           " + 1 WHERE id IN (SELECT rowid FROM tavra_objects WHERE layer_id = " + layerId +
           ");\n";
}

// schema: "" for the project itself, "temp." for a connection's own copy of the index.
std::string IndexSql(const std::string& schema) {
    const std::string rtree = schema + "tavra_objects_rtree";
    const std::string trigger = std::string(schema.empty() ? "CREATE" : "CREATE TEMP") +
                                " TRIGGER tavra_objects_rtree_";
    const std::string newKey = "new.rowid * 1099511627776.0";
    return "CREATE VIRTUAL TABLE " + rtree +
           " USING rtree(id, x1, x2, y1, y2, layer1, layer2);\n"
           // An INSERT OR REPLACE deletes the old row without delete triggers: its entry goes
           // here, before the new row gets a rowid of its own.
           + trigger + "replace BEFORE INSERT ON tavra_objects BEGIN\n" +
           "  DELETE FROM tavra_objects_rtree WHERE id = "
           "(SELECT rowid FROM tavra_objects WHERE id = new.id);\nEND;\n" +
           trigger + "insert AFTER INSERT ON tavra_objects BEGIN\n" +
           "  INSERT INTO tavra_objects_rtree VALUES (" + IndexRow("new") + ");\nEND;\n" +
           trigger + "update AFTER UPDATE OF id, layer_id, x1, y1, x2, y2 ON tavra_objects " +
           "BEGIN\n  DELETE FROM tavra_objects_rtree WHERE id = old.rowid;\n" +
           "  INSERT INTO tavra_objects_rtree VALUES (" + IndexRow("new") + ");\nEND;\n" +
           trigger + "delete AFTER DELETE ON tavra_objects BEGIN\n" +
           "  DELETE FROM tavra_objects_rtree WHERE id = old.rowid;\nEND;\n" +
           // Objects may be written before their layer, and a layer may be renamed or deleted.
           trigger + "layer_insert AFTER INSERT ON tavra_layers BEGIN\n  " +
           SetLayerKey(newKey.c_str(), "new.id") + "END;\n" + trigger +
           "layer_update AFTER UPDATE OF id ON tavra_layers BEGIN\n  " +
           SetLayerKey("0", "old.id") + "  " + SetLayerKey(newKey.c_str(), "new.id") + "END;\n" +
           trigger + "layer_delete AFTER DELETE ON tavra_layers BEGIN\n  " +
           SetLayerKey("0", "old.id") + "END;\n";
}

// Triggers of an index that was dropped by hand would refer to it and fail.
std::string DropTriggersSql() {
    std::string sql;
    for (const char* name : {"replace", "insert", "update", "delete", "layer_insert",
                             "layer_update", "layer_delete"})
        sql += std::string("DROP TRIGGER IF EXISTS tavra_objects_rtree_") + name + ";\n";
    return sql;
}

std::string FillSql(const std::string& schema) {
    return "INSERT INTO " + schema + "tavra_objects_rtree SELECT " + IndexRow("o") +
           " FROM main.tavra_objects o;\n";
}

bool HasIndex(TSqliteConnection& connection, const char* schema) {
    auto s = connection.Prepare(std::string("SELECT 1 FROM ") + schema +
                                ".sqlite_schema WHERE type = 'table' AND name = "
                                "'tavra_objects_rtree'");
    return s.Step();
}

// The walk's visitor while its statement steps; a handler may start a walk of its own.
thread_local TSpatialVisitor* gVisitor = nullptr;

class TActiveVisitor {
public:
    explicit TActiveVisitor(TSpatialVisitor& visitor) : previous_(gVisitor) {
        gVisitor = &visitor;
    }
    ~TActiveVisitor() { gVisitor = previous_; }
    TActiveVisitor(const TActiveVisitor&) = delete;
    TActiveVisitor& operator=(const TActiveVisitor&) = delete;

private:
    TSpatialVisitor* previous_;
};

std::int64_t FirstKey(double low) {
    return static_cast<std::int64_t>(std::ceil(low / kLayerKeySpacing - 1e-6));
}

std::int64_t LastKey(double high) {
    return static_cast<std::int64_t>(std::floor(high / kLayerKeySpacing + 1e-6));
}

int WalkCallback(sqlite3_rtree_query_info* info) {
    TSpatialVisitor* visitor = gVisitor;
    if (!visitor) {
        info->eWithin = NOT_WITHIN;
        return SQLITE_OK;
    }
    const sqlite3_rtree_dbl* c = info->aCoord;
    const TIndexBox box{c[0], c[1], c[2], c[3]};
    TSpatialVisitor::TAnswer answer;
    try {
        if (info->iLevel > 0)
            answer = visitor->Node(box, info->iLevel, FirstKey(c[4]), LastKey(c[5]));
        else
            answer = visitor->Object(box, FirstKey(c[4]), info->iRowid);
    } catch (...) {
        return SQLITE_ERROR;
    }
    info->eWithin = answer == TSpatialVisitor::TAnswer::Skip ? NOT_WITHIN
                    : info->iLevel > 0                        ? PARTLY_WITHIN
                                                              : FULLY_WITHIN;
    // Nearer the leaves first: the walk goes deep before wide and keeps its queue short.
    info->rScore = info->iLevel;
    return SQLITE_OK;
}

}  // namespace

void CreateSpatialIndex(TSqliteConnection& connection) {
    connection.Exec(IndexSql(""));
    RegisterSpatialWalk(connection);
}

void EnsureSpatialIndex(TSqliteConnection& connection) {
    RegisterSpatialWalk(connection);
    if (HasIndex(connection, "main") || HasIndex(connection, "temp")) return;
    if (!sqlite3_db_readonly(connection.Handle(), "main")) {
        try {
            TDbTransaction transaction(connection);
            // Another program may have built it since the look above.
            if (!HasIndex(connection, "main")) {
                connection.Exec(DropTriggersSql() + IndexSql("") + FillSql(""));
                connection.Exec("UPDATE tavra_schema SET version = " +
                                std::to_string(kSchemaVersion) +
                                " WHERE version < " + std::to_string(kSchemaVersion));
            }
            transaction.Commit();
            return;
        } catch (const ts::EError&) {
            // Read-only after all (a folder we may not write in) or locked: the copy below.
        }
    }
    connection.Exec(IndexSql("temp.") + FillSql("temp."));
}

void RegisterSpatialWalk(TSqliteConnection& connection) {
    if (sqlite3_rtree_query_callback(connection.Handle(), kWalkFunction, WalkCallback, nullptr,
                                     nullptr) != SQLITE_OK)
        throw ts::EError("Cannot register the map index walk: " + connection.ErrorText());
}

std::string KeyedLayersSql(const TDbConnection& connection) {
    // A server table has no rowid: a layer's rank by ID stands in for it, numbered once per
    // query rather than counted per object.
    const char* key = connection.Backend() == TDbBackend::Sqlite
                          ? "rowid"
                          : "row_number() OVER (ORDER BY id)";
    return std::string("(SELECT tavra_layers.*, ") + key +
           " AS layer_key FROM tavra_layers) AS keyed_layers";
}

namespace {

// The box in columns 2 to 5 (x1, y1, x2, y2) of a walk's row.
TIndexBox RowBox(const TDbStatement& row) {
    TIndexBox box;
    box.X1 = row.Float(2);
    box.Y1 = row.Float(3);
    box.X2 = row.Float(4);
    box.Y2 = row.Float(5);
    return box;
}

void WalkEveryObject(TDbConnection& connection, TSpatialVisitor& visitor,
                     const std::function<void(const TDbStatement& row)>& take) {
    auto s = connection.Prepare(
        "SELECT o.id, o.layer_id, o.x1, o.y1, o.x2, o.y2, o.shape, "
        "COALESCE(keyed_layers.layer_key, 0) FROM tavra_objects AS o LEFT JOIN " +
        KeyedLayersSql(connection) + " ON keyed_layers.id = o.layer_id");
    while (s.Step()) {
        const TIndexBox box = RowBox(s);
        if (visitor.Object(box, s.Int(7), 0) == TSpatialVisitor::TAnswer::Take) take(s);
    }
}

// The server's walk over a window: the objects whose boxes meet it, found through the GiST
// index on their boxes (the condition names the indexed expression as it stands), then cells of
// the small ones counted on the server, so that a view of a million objects moves a few
// thousand rows. Columns: those of a taken row, then the layer key and a cell's count (0 for
// an object).
void WalkWindow(TDbConnection& connection, TSpatialVisitor& visitor,
                const TSpatialVisitor::TWindow& window,
                const std::function<void(const TDbStatement& row)>& take) {
    const bool cells = window.CellSize > 0;
    std::string sql =
        "WITH w AS (SELECT o.id, o.layer_id, o.x1, o.y1, o.x2, o.y2, o.shape, "
        "COALESCE(keyed_layers.layer_key, 0) AS layer_key, "
        "greatest(o.x2 - o.x1, o.y2 - o.y1) AS size FROM tavra_objects AS o LEFT JOIN " +
        KeyedLayersSql(connection) +
        " ON keyed_layers.id = o.layer_id "
        "WHERE box(point(o.x1, o.y1), point(o.x2, o.y2)) && box(point(?, ?), point(?, ?))" +
        std::string(window.Layer ? " AND keyed_layers.layer_key = ?" : "") +
        ") SELECT id, layer_id, x1, y1, x2, y2, CASE WHEN size >= ? THEN shape END, layer_key, 0 "
        "FROM w" +
        std::string(cells ? " WHERE size >= ? UNION ALL SELECT NULL, NULL, min(x1), min(y1), "
                            "max(x2), max(y2), NULL, layer_key, count(*) FROM w WHERE size < ? "
                            "GROUP BY layer_key, floor(x1 / ?), floor(y1 / ?)"
                          : "");
    auto s = connection.Prepare(sql);
    int at = 0;
    for (const double v : {window.Box.X1, window.Box.Y1, window.Box.X2, window.Box.Y2})
        s.Bind(++at, v);
    if (window.Layer) s.Bind(++at, *window.Layer);
    s.Bind(++at, window.ShapeSize);
    if (cells)
        for (int i = 0; i < 4; ++i) s.Bind(++at, window.CellSize);
    while (s.Step()) {
        const TIndexBox box = RowBox(s);
        if (const std::int64_t count = s.Int(8); count > 0)
            visitor.Cell(box, s.Int(7), count);
        else if (visitor.Object(box, s.Int(7), 0) == TSpatialVisitor::TAnswer::Take)
            take(s);
    }
}

}  // namespace

void WalkSpatialIndex(TDbConnection& connection, TSpatialVisitor& visitor,
                      const std::function<void(const TDbStatement& row)>& take) {
    if (connection.Backend() != TDbBackend::Sqlite) {
        if (const auto window = visitor.Window()) return WalkWindow(connection, visitor, *window, take);
        return WalkEveryObject(connection, visitor, take);
    }
    // The index drives the join: the objects table is read by rowid for taken objects only.
    auto s = connection.Prepare(
        "SELECT o.id, o.layer_id, o.x1, o.y1, o.x2, o.y2, o.shape "
        "FROM tavra_objects_rtree r CROSS JOIN main.tavra_objects o ON o.rowid = r.id "
        "WHERE r.id MATCH tavra_walk(0)");
    for (;;) {
        bool row = false;
        {
            const TActiveVisitor active(visitor);
            row = s.Step();
        }
        if (!row) break;
        take(s);
    }
}

}  // namespace tavra
