#pragma once
// Draws a map scene into an image at a level of detail: objects large enough on the screen are
// read from the project and drawn with their shapes; smaller ones are drawn as their boxes, and
// the smallest, and whole nodes of the spatial index that are smaller than a few pixels, only
// add to a layer's coverage of the pixels (a density raster). So a frame reads and draws about
// as much as the image has pixels, however many objects the map holds.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "host/gui/map_scene.h"

namespace tavra {

class TMapRenderer {
public:
    // Objects at least this many pixels across are read with their shapes.
    static constexpr double kShapePixels = 10;
    // The radius of a point object's marker, in pixels.
    static constexpr double kPointRadius = 3.5;

    struct TStats {
        int Shapes = 0;      // objects read and drawn with their shapes
        int Boxes = 0;       // objects drawn from the index alone
        int Aggregated = 0;  // index nodes drawn as the density of what they hold
    };

    // Draws the map into image (an opaque format; its whole area is painted): the image shows
    // the map rectangle whose north-west corner is origin, at scale pixels per map unit.
    void Render(const TMapScene& scene, QImage& image, const QPointF& origin, double scale);
    const TStats& Stats() const { return stats_; }

    // The transform from map units to the image's pixels (y grows north on the map).
    static QTransform Transform(const QPointF& origin, double scale);
    // One object drawn with its shape (a point as a marker of a fixed size in pixels).
    static void DrawObject(QPainter& painter, const QTransform& transform,
                           const TMapScene::TObject& object, const QPen& pen, const QBrush& fill);
    // The outline and fill of a layer's objects.
    static QPen LayerPen(const QColor& color);
    static QBrush LayerFill(const QColor& color);

private:
    void RenderLayer(const TMapScene& scene, std::size_t layer, QImage& image,
                     const QPointF& origin, double scale);

    // The layer being drawn: how much of each pixel its small objects' outlines (ink) and
    // insides (fill) cover, 255 being all of it. As large as the image, whatever the map holds.
    std::vector<std::uint8_t> ink_;
    std::vector<std::uint8_t> fill_;
    // Objects in a leaf node of the index, as the walks have counted them.
    double fanout_ = 25;
    TStats stats_;
};

}  // namespace tavra
