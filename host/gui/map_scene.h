#pragma once
// What the map view draws: the layers of one map with their objects' shapes, read once from the
// project. Coordinates are map units with y growing north.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "host/gui/wkt_shape.h"
#include "host/project/project_database.h"

namespace tavra {

class TMapScene {
public:
    struct TObject {
        std::string Id;
        QRectF Bounds;                   // normalised: left = x1, top = y1 (the south edge)
        std::optional<TWktShape> Shape;  // none: drawn as its bounding box
        QPainterPath Path;               // what is filled or stroked, in map units
    };
    struct TLayer {
        std::string Id;
        std::string Caption;
        QColor Color;
        std::vector<TObject> Objects;  // in ID order
    };

    TMapScene() = default;
    // The map's layers in their order, with their objects. Raises EError on a database error.
    static TMapScene Load(TProjectDatabase& project, const std::string& mapId);

    // Layers in the project's order: the first is drawn last, on top.
    const std::vector<TLayer>& Layers() const { return layers_; }
    std::size_t ObjectCount() const;
    // The rectangle of all objects; empty (null) when the map has none.
    QRectF Extent() const;
    const TObject* Find(const std::string& objectId) const;
    // False when the scene had no such object.
    bool Remove(const std::string& objectId);

    // The topmost object under a map point: areas (polygons and boxes) contain it, lines and
    // points lie within tolerance map units of it.
    const TObject* ObjectAt(const QPointF& point, double tolerance) const;

    // Distinct colours for layers by their position.
    static QColor LayerColor(std::size_t index);

private:
    std::vector<TLayer> layers_;
};

}  // namespace tavra
