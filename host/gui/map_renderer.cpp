#include "host/gui/map_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavra {
namespace {

constexpr int kFillAlpha = 90;
// Index nodes of at most this many square pixels are drawn as one (a node may be a long strip:
// objects written row by row make such nodes).
constexpr double kNodePixels = 144;
// Below this size an object only adds the share of the pixels it covers.
constexpr double kTinyPixels = 3;
// A server counts objects smaller than this in cells this wide: a cell's objects then lie
// within twice that, a box no larger than an index node drawn as one.
constexpr double kCellPixels = 6;
constexpr int kLevels = 32;

// The colour over the pixel at alpha (0 to 256): red and blue mixed in one multiplication,
// green in another.
inline std::uint32_t Blend(std::uint32_t pixel, std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t keep = 256 - alpha;
    const std::uint32_t rb = ((pixel & 0xFF00FFu) * keep + (colour & 0xFF00FFu) * alpha) >> 8;
    const std::uint32_t g = ((pixel & 0x00FF00u) * keep + (colour & 0x00FF00u) * alpha) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

class TLayerWalk final : public TSpatialVisitor {
public:
    TLayerWalk(std::int64_t key, const QPointF& origin, double scale, int width, int height,
               std::uint8_t* ink, std::uint8_t* fill)
        : key_(key), ox_(origin.x()), oy_(origin.y()), scale_(scale), width_(width),
          height_(height), ink_(ink), fill_(fill) {
        // Wide enough for a point's marker just outside the image.
        const double margin = (TMapRenderer::kPointRadius + 2) / scale;
        x1_ = ox_ - margin;
        x2_ = ox_ + width / scale + margin;
        y1_ = oy_ - height / scale - margin;
        y2_ = oy_ + margin;
    }

    TAnswer Node(const TIndexBox& box, int level, std::int64_t firstKey,
                 std::int64_t lastKey) override {
        if (level < kLevels) ++seen_[level];
        if (!box.Intersects(x1_, y1_, x2_, y2_) || key_ < firstKey || key_ > lastKey)
            return TAnswer::Skip;
        const double w = (box.X2 - box.X1) * scale_, h = (box.Y2 - box.Y1) * scale_;
        if (firstKey == lastKey && w * h <= kNodePixels) {
            nodes_.push_back({box, level});
            return TAnswer::Skip;
        }
        if (level < kLevels) ++opened_[level];
        return TAnswer::Descend;
    }

    TAnswer Object(const TIndexBox& box, std::int64_t layerKey, std::int64_t) override {
        ++seen_[0];
        if (layerKey != key_ || !box.Intersects(x1_, y1_, x2_, y2_)) return TAnswer::Skip;
        const double w = (box.X2 - box.X1) * scale_, h = (box.Y2 - box.Y1) * scale_;
        if (std::max(w, h) >= TMapRenderer::kShapePixels) return TAnswer::Take;
        ++boxes_;
        if (w == 0 && h == 0)
            Point(box);
        else if (std::max(w, h) < kTinyPixels)
            Tiny(box, w, h);
        else
            Box(box);
        return TAnswer::Skip;
    }

    std::optional<TWindow> Window() const override {
        return TWindow{{x1_, x2_, y1_, y2_}, key_, kCellPixels / scale_,
                       TMapRenderer::kShapePixels / scale_};
    }

    void Cell(const TIndexBox& box, std::int64_t layerKey, std::int64_t count) override {
        if (layerKey == key_) cells_.push_back({box, count});
    }

    // Objects per leaf node as this walk found them; none when it opened too few nodes.
    std::optional<double> Fanout() const {
        for (int level = 1; level < kLevels; ++level)
            if (opened_[level] >= 4) return double(seen_[level - 1]) / opened_[level];
        return std::nullopt;
    }

    // The nodes taken whole, each covering its box evenly with as much as objects of the layer
    // would cover.
    void DrawNodes(double fanout, double typicalArea) {
        const double objectPixels = std::max(typicalArea * scale_ * scale_, 0.5);
        double objects[kLevels];
        objects[0] = 1;
        for (int level = 1; level < kLevels; ++level) objects[level] = objects[level - 1] * fanout;
        // As much of the box as that many objects of the layer would cover.
        const auto shade = [&](const TIndexBox& box, double count) {
            const double w = std::max((box.X2 - box.X1) * scale_, 1.0);
            const double h = std::max((box.Y2 - box.Y1) * scale_, 1.0);
            AddRect(box, std::clamp(count * objectPixels / (w * h), 0.1, 0.85));
        };
        for (const auto& [box, level] : nodes_) shade(box, objects[std::min(level, kLevels - 1)]);
        // Cells know how many objects they hold.
        for (const auto& [box, count] : cells_) shade(box, static_cast<double>(count));
    }

    int Boxes() const { return boxes_; }
    int Nodes() const { return static_cast<int>(nodes_.size() + cells_.size()); }
    // The pixels touched, inclusive; empty when x0 > x1.
    int X0() const { return dx0_; }
    int X1() const { return dx1_; }
    int Y0() const { return dy0_; }
    int Y1() const { return dy1_; }

private:
    double Px(double x) const { return (x - ox_) * scale_; }
    double Py(double y) const { return (oy_ - y) * scale_; }

    void Touch(int x0, int y0, int x1, int y1) {
        dx0_ = std::min(dx0_, x0);
        dy0_ = std::min(dy0_, y0);
        dx1_ = std::max(dx1_, x1);
        dy1_ = std::max(dy1_, y1);
    }

    static void Add(std::uint8_t& cell, int amount) {
        cell = static_cast<std::uint8_t>(std::min(255, cell + amount));
    }

    void Point(const TIndexBox& box) {
        const double cx = Px(box.X1), cy = Py(box.Y1);
        const double r = TMapRenderer::kPointRadius;
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - r)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::floor(cx + r)));
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - r)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(cy + r)));
        if (x0 > x1 || y0 > y1) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r) ink_[y * width_ + x] = 255;
            }
        Touch(x0, y0, x1, y1);
    }

    // Adds the share of each pixel that the box covers; a box thinner than a pixel still
    // counts as a little wide, so that a line or a point far away does not vanish.
    void Tiny(const TIndexBox& box, double w, double h) {
        const double cx = Px((box.X1 + box.X2) / 2), cy = Py((box.Y1 + box.Y2) / 2);
        const double hw = std::max(w, 0.7) / 2, hh = std::max(h, 0.7) / 2;
        const double left = cx - hw, right = cx + hw, top = cy - hh, bottom = cy + hh;
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::floor(right)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(bottom)));
        if (x0 > x1 || y0 > y1) return;
        for (int y = y0; y <= y1; ++y) {
            const double cover_y = std::min<double>(bottom, y + 1) - std::max<double>(top, y);
            for (int x = x0; x <= x1; ++x) {
                const double cover_x = std::min<double>(right, x + 1) - std::max<double>(left, x);
                Add(ink_[y * width_ + x], static_cast<int>(cover_x * cover_y * 230 + 0.5));
            }
        }
        Touch(x0, y0, x1, y1);
    }

    // A box a few pixels wide: its outline in ink, its inside filled.
    void Box(const TIndexBox& box) {
        const int bx0 = static_cast<int>(std::floor(Px(box.X1)));
        const int bx1 = static_cast<int>(std::floor(Px(box.X2)));
        const int by0 = static_cast<int>(std::floor(Py(box.Y2)));
        const int by1 = static_cast<int>(std::floor(Py(box.Y1)));
        const int x0 = std::max(0, bx0), x1 = std::min(width_ - 1, bx1);
        const int y0 = std::max(0, by0), y1 = std::min(height_ - 1, by1);
        if (x0 > x1 || y0 > y1) return;
        const bool solid = bx1 - bx0 < 2 || by1 - by0 < 2;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const bool edge = solid || x == bx0 || x == bx1 || y == by0 || y == by1;
                (edge ? ink_ : fill_)[y * width_ + x] = 255;
            }
        Touch(x0, y0, x1, y1);
    }

    void AddRect(const TIndexBox& box, double share) {
        const int x0 = std::max(0, static_cast<int>(std::floor(Px(box.X1))));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::floor(Px(box.X2))));
        const int y0 = std::max(0, static_cast<int>(std::floor(Py(box.Y2))));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(Py(box.Y1))));
        if (x0 > x1 || y0 > y1) return;
        const int amount = static_cast<int>(share * 255 + 0.5);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Add(ink_[y * width_ + x], amount);
        Touch(x0, y0, x1, y1);
    }

    std::int64_t key_;
    double ox_, oy_, scale_;
    int width_, height_;
    std::uint8_t* ink_;
    std::uint8_t* fill_;
    double x1_, x2_, y1_, y2_;
    std::vector<std::pair<TIndexBox, int>> nodes_;
    std::vector<std::pair<TIndexBox, std::int64_t>> cells_;
    long seen_[kLevels] = {};
    long opened_[kLevels] = {};
    int boxes_ = 0;
    int dx0_ = 1 << 30, dy0_ = 1 << 30, dx1_ = -1, dy1_ = -1;
};

}  // namespace

QTransform TMapRenderer::Transform(const QPointF& origin, double scale) {
    return QTransform(scale, 0, 0, -scale, -origin.x() * scale, origin.y() * scale);
}

QPen TMapRenderer::LayerPen(const QColor& color) {
    QPen pen(color.darker(140));
    pen.setCosmetic(true);
    pen.setWidthF(1.5);
    return pen;
}

QBrush TMapRenderer::LayerFill(const QColor& color) {
    QColor fill = color;
    fill.setAlpha(kFillAlpha);
    return QBrush(fill);
}

void TMapRenderer::DrawObject(QPainter& painter, const QTransform& transform,
                              const TMapScene::TObject& object, const QPen& pen,
                              const QBrush& fill) {
    painter.setPen(pen);
    const bool point = object.Shape ? object.Shape->Kind == TWktShape::TKind::Point
                                    : object.Bounds.width() == 0 && object.Bounds.height() == 0;
    if (point) {
        painter.resetTransform();
        painter.setBrush(pen.color());
        const QPointF at =
            object.Shape ? object.Shape->Parts.front().front() : object.Bounds.topLeft();
        painter.drawEllipse(transform.map(at), kPointRadius, kPointRadius);
        return;
    }
    painter.setTransform(transform);
    const bool line = object.Shape && object.Shape->Kind == TWktShape::TKind::LineString;
    if (line) {
        // A line has no area to show its colour in, so it gets a wider stroke.
        QPen wide = pen;
        wide.setWidthF(pen.widthF() + 1);
        painter.setPen(wide);
    }
    painter.setBrush(line ? QBrush(Qt::NoBrush) : fill);
    // A wide antialiased stroke costs several times a plain one, and a map may have many long
    // lines across the view (streets, pipes); at one or two pixels the edge hardly shows.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    if (line) painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPath(object.Path);
    if (line) painter.setRenderHint(QPainter::Antialiasing, smooth);
}

void TMapRenderer::Render(const TMapScene& scene, QImage& image, const QPointF& origin,
                          double scale) {
    stats_ = {};
    image.fill(Qt::white);
    const std::size_t pixels = static_cast<std::size_t>(image.width()) * image.height();
    if (ink_.size() != pixels) {
        ink_.assign(pixels, 0);
        fill_.assign(pixels, 0);
    }
    // The first layer is on top, so it is drawn last.
    for (std::size_t i = scene.Layers().size(); i-- > 0;)
        RenderLayer(scene, i, image, origin, scale);
}

void TMapRenderer::RenderLayer(const TMapScene& scene, std::size_t index, QImage& image,
                               const QPointF& origin, double scale) {
    const TMapScene::TLayer& layer = scene.Layers()[index];
    const int width = image.width();
    TLayerWalk walk(layer.Key, origin, scale, width, image.height(), ink_.data(), fill_.data());
    std::vector<TMapScene::TObject> shapes;
    scene.Walk(walk, [&](TMapScene::TObject&& object) { shapes.push_back(std::move(object)); });
    if (const auto fanout = walk.Fanout()) fanout_ = *fanout;
    walk.DrawNodes(fanout_, layer.TypicalArea);
    stats_.Boxes += walk.Boxes();
    stats_.Aggregated += walk.Nodes();
    stats_.Shapes += static_cast<int>(shapes.size());

    // The coverage goes onto the image in the layer's colours, and is cleared for the next.
    const QRgb pen = LayerPen(layer.Color).color().rgb();
    const QRgb fill = layer.Color.rgb();
    // Coverage 0..255 as alpha 0..256, the fill's scaled to its translucency.
    std::uint32_t inkAlpha[256], fillAlpha[256];
    for (std::uint32_t c = 0; c < 256; ++c) {
        inkAlpha[c] = c + (c >> 7);
        fillAlpha[c] = (c * kFillAlpha + 127) / 255;
    }
    const std::size_t span = walk.X1() >= walk.X0() ? walk.X1() - walk.X0() + 1 : 0;
    for (int y = walk.Y0(); y <= walk.Y1(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        std::uint8_t* inks = ink_.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* fills = fill_.data() + static_cast<std::size_t>(y) * width;
        for (int x = walk.X0(); x <= walk.X1(); ++x) {
            std::uint32_t p = line[x];
            if (fills[x]) p = Blend(p, fill, fillAlpha[fills[x]]);
            if (inks[x]) p = Blend(p, pen, inkAlpha[inks[x]]);
            line[x] = p;
        }
        std::fill_n(inks + walk.X0(), span, 0);
        std::fill_n(fills + walk.X0(), span, 0);
    }

    if (shapes.empty()) return;
    std::sort(shapes.begin(), shapes.end(),
              [](const auto& a, const auto& b) { return a.Id < b.Id; });
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform transform = Transform(origin, scale);
    const QPen outline = LayerPen(layer.Color);
    const QBrush inside = LayerFill(layer.Color);
    for (const auto& object : shapes) DrawObject(painter, transform, object, outline, inside);
}

}  // namespace tavra
