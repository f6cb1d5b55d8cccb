#pragma once
// The spatial index of a project: an SQLite R*Tree over the map objects' bounding boxes and
// layers (docs/project-schema.md), kept by triggers on tavra_objects and tavra_layers so that
// whatever writes objects, the host or another tool, keeps it current.
//
// A walk over the index asks a visitor about every node and object it reaches: a map view can
// take a node of many small objects as one (a level of detail) instead of reading each object.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/project/sqlite_connection.h"

namespace tavra {

// The index's layer dimension holds the layer's rowid in tavra_layers times this spacing, far
// beyond any coordinate, so that the tree keeps layers in nodes of their own.
inline constexpr double kLayerKeySpacing = 1099511627776.0;  // 2^40

// Creates the index and its triggers in an empty project (the schema's own statements).
void CreateSpatialIndex(TSqliteConnection& connection);

// Builds the index of a project written without it (schema version 1, or a tool that left it
// out) and records the current schema version. A file that cannot be written (read-only, or
// locked by another program) gets the index in the connection's temporary schema instead, for
// this connection only. Also registers the walk function on the connection.
void EnsureSpatialIndex(TSqliteConnection& connection);

// Registers the walk's R*Tree query function on a connection; once per connection.
void RegisterSpatialWalk(TSqliteConnection& connection);

// A box of the index: single-precision bounds rounded outwards, so it holds its objects.
struct TIndexBox {
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;

    bool Intersects(double x1, double y1, double x2, double y2) const {
        return X1 <= x2 && x1 <= X2 && Y1 <= y2 && y1 <= Y2;
    }
};

class TSpatialVisitor {
public:
    enum class TAnswer { Skip, Descend, Take };

    virtual ~TSpatialVisitor() = default;
    // A node of the tree (level >= 1) holding objects within box, all of layers firstKey to
    // lastKey (rowids in tavra_layers; 0 for objects without a layer): Descend to be asked about
    // what it holds, Skip to leave it (Take counts as Descend).
    virtual TAnswer Node(const TIndexBox& box, int level, std::int64_t firstKey,
                         std::int64_t lastKey) = 0;
    // One object (its tavra_objects rowid): Take to have it passed to the walk's row handler.
    virtual TAnswer Object(const TIndexBox& box, std::int64_t layerKey, std::int64_t rowid) = 0;

    // The part of the map a walk is for, when the visitor can say. A server has no R*Tree to
    // walk: it reads through its box index only the objects whose boxes meet Box (of one layer
    // when Layer is set), counts the small ones in cells on the server, and sends shapes only
    // of objects large enough to be drawn with them.
    struct TWindow {
        TIndexBox Box;
        std::optional<std::int64_t> Layer;
        // Objects less than this across (map units) come as counts per cell of this size
        // (Cell); 0: every object by itself.
        double CellSize = 0;
        // Objects at least this large across come with their shapes; 0: all of them.
        double ShapeSize = 0;
    };
    virtual std::optional<TWindow> Window() const { return std::nullopt; }
    // count objects of the layer, each less than CellSize across, that lie within box.
    virtual void Cell(const TIndexBox& /*box*/, std::int64_t /*layerKey*/,
                      std::int64_t /*count*/) {}
};

// Walks the index with the visitor; every object it takes is read from tavra_objects and
// handed over as a statement positioned on the row: columns id, layer_id, x1, y1, x2, y2, shape.
// Raises EError on a database error.
// Only a project file has the R*Tree. On a server there are no nodes: the objects the visitor's
// Window names are offered in turn (and cells of small ones), or every object when it names none.
void WalkSpatialIndex(TDbConnection& connection, TSpatialVisitor& visitor,
                      const std::function<void(const TDbStatement& row)>& take);

// tavra_layers as a relation named keyed_layers with one more column, layer_key: the key the
// walk gives the visitor for the layer's objects.
std::string KeyedLayersSql(const TDbConnection& connection);

}  // namespace tavra
