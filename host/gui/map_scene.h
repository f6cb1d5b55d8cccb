#pragma once
// What the map view draws: the layers of one map, and its objects read from the project through
// the project's spatial index when they are asked for, a rectangle at a time. The scene holds no
// objects, so its memory does not grow with the project. Coordinates are map units with y
// growing north.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/gui/wkt_shape.h"
#include "host/project/project_database.h"
#include "host/project/spatial_index.h"

namespace tavra {

class TMapScene {
public:
    struct TObject {
        std::string Id;
        std::size_t Layer = 0;           // its layer's position in Layers()
        QRectF Bounds;                   // normalised: left = x1, top = y1 (the south edge)
        std::optional<TWktShape> Shape;  // none: drawn as its bounding box
        QPainterPath Path;               // what is filled or stroked, in map units
    };
    struct TLayer {
        std::string Id;
        std::string Caption;
        QColor Color;
        std::int64_t Key = 0;     // its rowid in tavra_layers: its key in the spatial index
        double TypicalArea = 0;   // of its objects' boxes, in square map units (a sample's mean)
    };

    TMapScene() = default;
    // The map's layers in their order. The project must outlive the scene. Raises EError on a
    // database error.
    static TMapScene Load(TProjectDatabase& project, const std::string& mapId);

    // Layers in the project's order: the first is drawn last, on top.
    const std::vector<TLayer>& Layers() const { return layers_; }
    // The number of the map's objects in the project (a count over the whole map, not cheap).
    std::size_t ObjectCount() const;
    // The rectangle of all objects, to the index's single precision (a hair larger, never
    // smaller); none when the map has no objects.
    std::optional<QRectF> Extent() const;
    // The project's objects changed (one was deleted): the extent is worked out again.
    void Refresh() { extent_.reset(); }

    // None when the map has no such object. Without its shape, the object is only its box
    // (cheaper for many objects).
    std::optional<TObject> Find(const std::string& objectId, bool withShape = true) const;
    // The objects whose boxes meet the rectangle (touching counts), layer by layer in the
    // layers' order, each layer's in ID order.
    std::vector<TObject> ObjectsIn(const QRectF& rect) const;
    // The topmost object under a map point: areas (polygons and boxes) contain it, lines and
    // points lie within tolerance map units of it.
    std::optional<TObject> ObjectAt(const QPointF& point, double tolerance) const;

    // Walks the spatial index (see WalkSpatialIndex); taken rows come as objects. Nothing
    // without a project.
    void Walk(TSpatialVisitor& visitor, const std::function<void(TObject&& object)>& take) const;
    // The position in Layers() of the layer with this key; none for another map's layer.
    std::optional<std::size_t> LayerOfKey(std::int64_t key) const;

    // Distinct colours for layers by their position.
    static QColor LayerColor(std::size_t index);

private:
    std::optional<TObject> MakeObject(const TDbStatement& row, bool withShape = true) const;

    TProjectDatabase* project_ = nullptr;
    std::string mapId_;
    std::vector<TLayer> layers_;
    mutable std::optional<std::optional<QRectF>> extent_;  // outer: worked out
};

}  // namespace tavra
