#include "host/gui/map_scene.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace tavra {
namespace {

double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    if (length2 == 0) return QLineF(p, a).length();
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

double DistanceToPolyline(const QPointF& p, const QPolygonF& line) {
    double best = QLineF(p, line.front()).length();
    for (qsizetype i = 1; i < line.size(); ++i)
        best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
    return best;
}

QPainterPath MakePath(const TMapScene::TObject& object) {
    QPainterPath path;
    if (!object.Shape) {
        path.addRect(object.Bounds);
        return path;
    }
    switch (object.Shape->Kind) {
        case TWktShape::TKind::Point:
            break;  // drawn as a marker of a fixed size in pixels
        case TWktShape::TKind::LineString:
            path.addPolygon(object.Shape->Parts.front());
            break;
        case TWktShape::TKind::Polygon:
            // Odd-even filling leaves the holes empty.
            for (const QPolygonF& ring : object.Shape->Parts) {
                path.addPolygon(ring);
                path.closeSubpath();
            }
            break;
    }
    return path;
}

bool Hits(const TMapScene::TObject& object, const QPointF& p, double tolerance) {
    if (!object.Shape) {
        const QRectF& b = object.Bounds;
        // A box without width or height (a point or a straight line) has no inside to click.
        if (b.width() == 0 || b.height() == 0)
            return b.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p);
        return b.contains(p);
    }
    switch (object.Shape->Kind) {
        case TWktShape::TKind::Point:
            return QLineF(p, object.Shape->Parts.front().front()).length() <= tolerance;
        case TWktShape::TKind::LineString:
            return DistanceToPolyline(p, object.Shape->Parts.front()) <= tolerance;
        case TWktShape::TKind::Polygon:
            return object.Path.contains(p);
    }
    return false;
}

}  // namespace

TMapScene TMapScene::Load(TProjectDatabase& project, const std::string& mapId) {
    TMapScene scene;
    // One statement per layer instead of one lookup per object: maps may hold many objects.
    TSqliteStatement objects = project.Connection().Prepare(
        "SELECT id, x1, y1, x2, y2, shape FROM tavra_objects WHERE layer_id = ? ORDER BY id");
    const auto layers = project.MapLayers(mapId);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        TLayer layer{layers[i].Id, layers[i].Caption, LayerColor(i), {}};
        objects.Reset();
        objects.Bind(1, layers[i].Id);
        while (objects.Step()) {
            TObject object;
            object.Id = objects.Text(0);
            object.Bounds = QRectF(QPointF(objects.Float(1), objects.Float(2)),
                                   QPointF(objects.Float(3), objects.Float(4)))
                                .normalized();
            if (!objects.IsNull(5)) object.Shape = ParseWkt(objects.TextView(5));
            object.Path = MakePath(object);
            layer.Objects.push_back(std::move(object));
        }
        scene.layers_.push_back(std::move(layer));
    }
    return scene;
}

std::size_t TMapScene::ObjectCount() const {
    std::size_t count = 0;
    for (const TLayer& layer : layers_) count += layer.Objects.size();
    return count;
}

QRectF TMapScene::Extent() const {
    QRectF extent;
    bool first = true;
    for (const TLayer& layer : layers_) {
        for (const TObject& object : layer.Objects) {
            // united() skips null rectangles, and a point's box is one.
            const QRectF& b = object.Bounds;
            if (first) {
                extent = b;
                first = false;
                continue;
            }
            extent.setLeft(std::min(extent.left(), b.left()));
            extent.setTop(std::min(extent.top(), b.top()));
            extent.setRight(std::max(extent.right(), b.right()));
            extent.setBottom(std::max(extent.bottom(), b.bottom()));
        }
    }
    return extent;
}

const TMapScene::TObject* TMapScene::Find(const std::string& objectId) const {
    for (const TLayer& layer : layers_)
        for (const TObject& object : layer.Objects)
            if (object.Id == objectId) return &object;
    return nullptr;
}

bool TMapScene::Remove(const std::string& objectId) {
    for (TLayer& layer : layers_) {
        const auto it = std::find_if(layer.Objects.begin(), layer.Objects.end(),
                                     [&](const TObject& o) { return o.Id == objectId; });
        if (it != layer.Objects.end()) {
            layer.Objects.erase(it);
            return true;
        }
    }
    return false;
}

const TMapScene::TObject* TMapScene::ObjectAt(const QPointF& point, double tolerance) const {
    // Top to bottom: the first layer is on top, and within a layer the last drawn.
    for (const TLayer& layer : layers_)
        for (auto it = layer.Objects.rbegin(); it != layer.Objects.rend(); ++it)
            if (Hits(*it, point, tolerance)) return &*it;
    return nullptr;
}

QColor TMapScene::LayerColor(std::size_t index) {
    // Golden-angle steps keep neighbouring layers far apart on the colour wheel.
    const int hue = static_cast<int>((index * 137 + 210) % 360);
    return QColor::fromHsv(hue, 190, 200);
}

}  // namespace tavra
