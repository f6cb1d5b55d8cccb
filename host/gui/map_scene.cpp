/*
 * Reads a map's layers once, then reads its objects from the project whenever a query asks for
 * them. Each query hands a visitor to the spatial index walk, MakeObject turns each returned row
 * into a TObject, and an exact test then settles what the index's rounded boxes only approximate.
 * TRectVisitor prunes index nodes by a rectangle for ObjectsIn and ObjectAt. TExtentVisitor builds
 * the union of the boxes for the cached extent, which Refresh clears. Load must come first: a
 * default scene has no project, and every query then answers empty.
 */
#include "host/gui/map_scene.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavra {
namespace {

// Projects p onto the segment and clamps the parameter to its ends, so a point beyond an end is
// measured to that end: with a=(0,0), b=(10,0) and p=(5,3), t is 0.5 and the distance 3; with
// p=(-4,3), t clamps to 0 and the distance is 5.
double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // A segment of zero length would divide by zero; its distance is the distance to the point a.
    if (length2 == 0) return QLineF(p, a).length();
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

// The least distance over all consecutive segments; the line must have at least one point, and a
// single point is measured directly.
double DistanceToPolyline(const QPointF& p, const QPolygonF& line) {
    double best = QLineF(p, line.front()).length();
    for (qsizetype i = 1; i < line.size(); ++i)
        best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
    return best;
}

// Builds the path stored in each object: a shapeless object is its box, a point shape leaves the
// path empty, a line string is its first part, and a polygon is all its rings, each closed.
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

// The exact hit test behind ObjectAt, run after ObjectsIn has matched boxes only: points and lines
// go by distance within tolerance, polygons by the path, and shapeless boxes by containment.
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
            // Relies on Path having been built from the shape, as MakeObject does before returning
            // any object.
            return object.Path.contains(p);
    }
    return false;
}

// Takes the objects of the scene's layers whose index boxes meet a rectangle.
class TRectVisitor final : public TSpatialVisitor {
public:
    TRectVisitor(const TMapScene& scene, const QRectF& rect) : scene_(scene), rect_(rect) {}

    // Opens a node only if its box meets the rectangle and its key range covers the key of one of
    // the scene's layers, so nodes holding only other maps' layers are skipped whole.
    TAnswer Node(const TIndexBox& box, int, std::int64_t firstKey, std::int64_t lastKey) override {
        if (!Meets(box)) return TAnswer::Skip;
        for (const auto& layer : scene_.Layers())
            if (layer.Key >= firstKey && layer.Key <= lastKey) return TAnswer::Descend;
        return TAnswer::Skip;
    }
    // An object whose key belongs to no layer of the scene is skipped even when its box meets the
    // rectangle.
    TAnswer Object(const TIndexBox& box, std::int64_t layerKey, std::int64_t) override {
        return Meets(box) && scene_.LayerOfKey(layerKey) ? TAnswer::Take : TAnswer::Skip;
    }
    std::optional<TWindow> Window() const override {
        TWindow window;
        window.Box = {rect_.left(), rect_.right(), rect_.top(), rect_.bottom()};
        return window;
    }

private:
    bool Meets(const TIndexBox& box) const {
        return box.Intersects(rect_.left(), rect_.top(), rect_.right(), rect_.bottom());
    }

    const TMapScene& scene_;
    QRectF rect_;
};

// The union of the boxes of the scene's objects; a node of the scene's layers alone is taken
// whole, so only nodes that mix layers are opened.
class TExtentVisitor final : public TSpatialVisitor {
public:
    explicit TExtentVisitor(const TMapScene& scene) : scene_(scene) {}

    // A node whose keys are all one layer of the scene adds its own box and is not opened. A node
    // spanning several keys is opened, because some of those keys may belong to other maps.
    TAnswer Node(const TIndexBox& box, int, std::int64_t firstKey, std::int64_t lastKey) override {
        bool any = false;
        for (const auto& layer : scene_.Layers())
            any = any || (layer.Key >= firstKey && layer.Key <= lastKey);
        if (!any) return TAnswer::Skip;
        if (firstKey != lastKey) return TAnswer::Descend;
        Add(box);
        return TAnswer::Skip;
    }
    // Objects are measured here and answered Skip, never Take.
    TAnswer Object(const TIndexBox& box, std::int64_t layerKey, std::int64_t) override {
        if (scene_.LayerOfKey(layerKey)) Add(box);
        return TAnswer::Skip;
    }
    // The whole map as one cell per layer: a server sends each layer's bounds, not its objects.
    std::optional<TWindow> Window() const override {
        constexpr double kFar = 1e300;
        TWindow window;
        window.Box = {-kFar, kFar, -kFar, kFar};
        window.CellSize = kFar;
        return window;
    }
    void Cell(const TIndexBox& box, std::int64_t layerKey, std::int64_t) override {
        if (scene_.LayerOfKey(layerKey)) Add(box);
    }

    // None until Add has run at least once, so the infinite starting bounds never reach a caller.
    std::optional<QRectF> Extent() const {
        if (!found_) return std::nullopt;
        return QRectF(QPointF(x1_, y1_), QPointF(x2_, y2_));
    }

private:
    // Widens the running union; because the bounds start at +∞ and −∞, the first box becomes the
    // union unchanged.
    void Add(const TIndexBox& box) {
        x1_ = std::min(x1_, box.X1);
        y1_ = std::min(y1_, box.Y1);
        x2_ = std::max(x2_, box.X2);
        y2_ = std::max(y2_, box.Y2);
        found_ = true;
    }

    const TMapScene& scene_;
    bool found_ = false;
    double x1_ = std::numeric_limits<double>::infinity(), y1_ = x1_;
    double x2_ = -x1_, y2_ = -x1_;
};

// Sort order for ObjectsIn: layer position first, then ID compared as text.
bool Before(const TMapScene::TObject& a, const TMapScene::TObject& b) {
    return a.Layer != b.Layer ? a.Layer < b.Layer : a.Id < b.Id;
}

}  // namespace

// Layers are ordered by sort_order, then ID, and each layer's colour comes from its position in
// that order. The area statement is prepared once, then reset and rebound for each layer.
TMapScene TMapScene::Load(TProjectDatabase& project, const std::string& mapId) {
    TMapScene scene;
    scene.project_ = &project;
    scene.mapId_ = mapId;
    // Every frame walks the index pages of what is visible again: they stay in memory (a
    // bounded cache, whatever the size of the project).
    if (project.Connection().Backend() == TDbBackend::Sqlite)
        project.Connection().Exec("PRAGMA cache_size = -32768");
    auto layers = project.Connection().Prepare(
        "SELECT layer_key, id, caption FROM " + KeyedLayersSql(project.Connection()) +
        " WHERE map_id = ? ORDER BY sort_order, id");
    // A sample of the layer's boxes tells how much of a pixel its objects cover when a node
    // of many of them is drawn as one.
    auto area = project.Connection().Prepare(
        "SELECT avg(abs((x2 - x1) * (y2 - y1))) FROM "
        "(SELECT x1, y1, x2, y2 FROM tavra_objects WHERE layer_id = ? LIMIT 256) AS sample");
    layers.Bind(1, mapId);
    while (layers.Step()) {
        TLayer layer{layers.Text(1), layers.Text(2), LayerColor(scene.layers_.size()),
                     layers.Int(0), 0};
        area.Reset();
        area.Bind(1, layer.Id);
        // A layer without objects gives a null average and keeps a TypicalArea of 0.
        if (area.Step() && !area.IsNull(0)) layer.TypicalArea = area.Float(0);
        scene.layers_.push_back(std::move(layer));
    }
    return scene;
}

// Runs a fresh query on each call; without a project, or without a result row, the count is 0.
std::size_t TMapScene::ObjectCount() const {
    if (!project_) return 0;
    auto s = project_->Connection().Prepare(
        "SELECT count(*) FROM tavra_objects WHERE layer_id IN "
        "(SELECT id FROM tavra_layers WHERE map_id = ?)");
    s.Bind(1, mapId_);
    return s.Step() ? static_cast<std::size_t>(s.Int(0)) : 0;
}

// The outer optional records that the walk has run. A map with no objects is therefore walked once
// and then answers none from the cache until Refresh. The take callback discards everything
// because this visitor takes nothing.
std::optional<QRectF> TMapScene::Extent() const {
    if (!extent_) {
        TExtentVisitor visitor(*this);
        Walk(visitor, [](TObject&&) {});
        extent_ = visitor.Extent();
    }
    return *extent_;
}

std::optional<TMapScene::TObject> TMapScene::Find(const std::string& objectId,
                                                  bool withShape) const {
    if (!project_) return std::nullopt;
    auto s = project_->Connection().Prepare(
        "SELECT id, layer_id, x1, y1, x2, y2, shape FROM tavra_objects WHERE id = ?");
    s.Bind(1, objectId);
    if (!s.Step()) return std::nullopt;
    return MakeObject(s, withShape);
}

std::vector<TMapScene::TObject> TMapScene::ObjectsIn(const QRectF& rect) const {
    // Normalising accepts corners in any order and keeps the exact test below consistent with the
    // visitor's.
    const QRectF r = rect.normalized();
    std::vector<TObject> objects;
    TRectVisitor visitor(*this, r);
    Walk(visitor, [&](TObject&& object) {
        // The index's boxes are rounded outwards; the project's own numbers decide.
        const QRectF& b = object.Bounds;
        // The comparisons are inclusive, so a box touching the rectangle's edge counts. An object
        // whose rounded index box meets the rectangle but whose stored box does not is dropped
        // here.
        if (b.left() <= r.right() && r.left() <= b.right() && b.top() <= r.bottom() &&
            r.top() <= b.bottom())
            objects.push_back(std::move(object));
    });
    // Objects arrive in the index's order; the sort gives the layer-then-ID order the header
    // promises.
    std::sort(objects.begin(), objects.end(), Before);
    return objects;
}

std::optional<TMapScene::TObject> TMapScene::ObjectAt(const QPointF& point,
                                                      double tolerance) const {
    // A square reaching tolerance each way gathers the candidates by box; Hits then measures each
    // against its shape.
    const QRectF around(point - QPointF(tolerance, tolerance),
                        point + QPointF(tolerance, tolerance));
    std::optional<TObject> best;
    // Top to bottom: the first layer is on top, and within a layer the last drawn (ID order).
    for (TObject& object : ObjectsIn(around))
        if (Hits(object, point, tolerance) &&
            (!best || object.Layer < best->Layer ||
             (object.Layer == best->Layer && object.Id > best->Id)))
            best = std::move(object);
    return best;
}

void TMapScene::Walk(TSpatialVisitor& visitor,
                     const std::function<void(TObject&& object)>& take) const {
    // A scene with no layers has no keys the visitors could match, so the walk is not started.
    if (!project_ || layers_.empty()) return;
    WalkSpatialIndex(project_->Connection(), visitor, [&](const TDbStatement& row) {
        // Rows of layers outside the scene make no object and are dropped silently.
        if (auto object = MakeObject(row)) take(std::move(*object));
    });
}

std::optional<std::size_t> TMapScene::LayerOfKey(std::int64_t key) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].Key == key) return i;
    return std::nullopt;
}

// Expects the column order of Find's query: ID, layer ID, x1, y1, x2, y2, shape. The layer is
// found by ID with a linear search, and an unknown layer yields none.
std::optional<TMapScene::TObject> TMapScene::MakeObject(const TDbStatement& row,
                                                        bool withShape) const {
    const std::string_view layerId = row.TextView(1);
    std::size_t layer = 0;
    while (layer < layers_.size() && layers_[layer].Id != layerId) ++layer;
    if (layer == layers_.size()) return std::nullopt;
    TObject object;
    object.Id = row.Text(0);
    object.Layer = layer;
    // Normalising puts the smaller coordinates at left and top, whatever order the row stores them
    // in.
    object.Bounds =
        QRectF(QPointF(row.Float(2), row.Float(3)), QPointF(row.Float(4), row.Float(5)))
            .normalized();
    // When the shape is null or not asked for, the object is drawn and hit-tested as its box.
    if (withShape && !row.IsNull(6)) object.Shape = ParseWkt(row.TextView(6));
    object.Path = MakePath(object);
    return object;
}

QColor TMapScene::LayerColor(std::size_t index) {
    // Golden-angle steps keep neighbouring layers far apart on the colour wheel.
    const int hue = static_cast<int>((index * 137 + 210) % 360);
    return QColor::fromHsv(hue, 190, 200);
}

}  // namespace tavra
