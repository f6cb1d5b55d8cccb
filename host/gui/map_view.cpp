#include "host/gui/map_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"

namespace tavra {
namespace {

constexpr double kPickPixels = 4;     // how near a line or point a click must be
constexpr double kPointRadius = 3.5;  // point objects' marker, in pixels
constexpr double kZoomStep = 1.25;    // per wheel notch
constexpr double kMargin = 0.05;      // around the whole map

// Degenerate boxes (points, straight lines) still overlap what they touch.
bool Overlaps(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

void DrawObject(QPainter& painter, const QTransform& transform, const TMapScene::TObject& object,
                const QPen& pen, const QBrush& fill) {
    painter.setPen(pen);
    if (object.Shape && object.Shape->Kind == TWktShape::TKind::Point) {
        painter.resetTransform();
        painter.setBrush(pen.color());
        painter.drawEllipse(transform.map(object.Shape->Parts.front().front()), kPointRadius,
                            kPointRadius);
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
    painter.drawPath(object.Path);
}

}  // namespace

TMapView::TMapView(ts::ComPtr<THostSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    setObjectName("mapView");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    session_->AddListener(this);
    Reload();
    ZoomToAll();
}

TMapView::~TMapView() { session_->RemoveListener(this); }

void TMapView::Reload() {
    scene_ = TMapScene();
    if (session_->HasProject() && !session_->ActiveMapId().empty()) {
        try {
            scene_ = TMapScene::Load(session_->Project(), session_->ActiveMapId());
        } catch (const ts::EError& e) {
            session_->ErrorLog()->ReportError(ts::TGvShortName::From("Tavra"),
                                              ts::TGvShortName::From(e.Message()));
        }
    }
    update();
}

void TMapView::ZoomToAll() {
    if (scene_.ObjectCount() == 0) return ShowRect(QRectF(0, 0, 1, 1));
    const QRectF extent = scene_.Extent();
    // A map of one point has no size to take a margin of; ShowRect gives it one.
    const double margin = std::max(extent.width(), extent.height()) * kMargin;
    ShowRect(extent.adjusted(-margin, -margin, margin, margin));
}

void TMapView::ShowRect(const QRectF& rect) {
    QRectF r = rect.normalized();
    const QRectF extent = scene_.Extent();
    double least = std::max(extent.width(), extent.height()) / 1000;
    if (!(least > 0)) least = 1;
    if (r.width() < least && r.height() < least) {
        const QPointF centre = r.center();
        r = QRectF(0, 0, least, least);
        r.moveCenter(centre);
    }
    shown_ = r;
    update();
}

double TMapView::Scale() const {
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    // One side of the rectangle may be empty (a straight line); the other one decides then.
    if (shown_.width() <= 0) return h / shown_.height();
    if (shown_.height() <= 0) return w / shown_.width();
    return std::min(w / shown_.width(), h / shown_.height());
}

QRectF TMapView::VisibleRect() const {
    const double s = Scale();
    QRectF visible(0, 0, std::max(1, width()) / s, std::max(1, height()) / s);
    visible.moveCenter(shown_.center());
    return visible;
}

QTransform TMapView::MapTransform() const {
    // y grows north on the map and down on the screen.
    const double s = Scale();
    const QRectF v = VisibleRect();
    return QTransform(s, 0, 0, -s, -v.left() * s, v.bottom() * s);
}

QPointF TMapView::MapToWidget(const QPointF& point) const { return MapTransform().map(point); }

QPointF TMapView::WidgetToMap(const QPointF& point) const {
    return MapTransform().inverted().map(point);
}

QColor TMapView::HighlightColor() { return QColor(255, 0, 160); }

QSize TMapView::sizeHint() const { return QSize(800, 600); }

void TMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform transform = MapTransform();
    const QRectF visible = VisibleRect();

    // The first layer is on top, so it is drawn last.
    for (auto layer = scene_.Layers().rbegin(); layer != scene_.Layers().rend(); ++layer) {
        QPen pen(layer->Color.darker(140));
        pen.setCosmetic(true);
        pen.setWidthF(1.5);
        QColor fill = layer->Color;
        fill.setAlpha(90);
        for (const auto& object : layer->Objects)
            if (Overlaps(object.Bounds, visible))
                DrawObject(painter, transform, object, pen, QBrush(fill));
    }

    const TMapSelection& selection = session_->MapSelection();
    if (selection.Ids().empty()) return;
    QPen pen(HighlightColor());
    pen.setCosmetic(true);
    pen.setWidthF(3);
    QColor fill = HighlightColor();
    fill.setAlpha(70);
    for (const auto& layer : scene_.Layers())
        for (const auto& object : layer.Objects)
            if (selection.Contains(object.Id) && Overlaps(object.Bounds, visible))
                DrawObject(painter, transform, object, pen, QBrush(fill));
}

void TMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = event->position();
    pressCenter_ = shown_.center();
}

void TMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QPointF delta = event->position() - pressPosition_;
    if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    const double s = Scale();
    shown_.moveCenter(pressCenter_ + QPointF(-delta.x() / s, delta.y() / s));
    update();
}

void TMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_) ClickAt(event->position(), event->modifiers());
    dragging_ = false;
}

void TMapView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    // The map point under the cursor stays where it is.
    const double factor = std::pow(kZoomStep, -notches);
    const QPointF anchor = WidgetToMap(event->position());
    const QPointF centre = anchor + (shown_.center() - anchor) * factor;
    shown_.setSize(shown_.size() * factor);
    shown_.moveCenter(centre);
    update();
    event->accept();
}

void TMapView::ClickAt(const QPointF& position, Qt::KeyboardModifiers modifiers) {
    if (!session_->HasProject()) return;
    const TMapScene::TObject* object =
        scene_.ObjectAt(WidgetToMap(position), kPickPixels / Scale());
    TMapSelection& selection = session_->MapSelection();
    if (modifiers & Qt::ControlModifier) {
        if (!object) return;
        if (selection.Contains(object->Id))
            selection.Remove(object->Id);
        else
            selection.Add(object->Id);
    } else if (object) {
        selection.Select(object->Id);
    } else {
        selection.Clear();
    }
}

void TMapView::ProjectOpened() {
    Reload();
    ZoomToAll();
}

void TMapView::ProjectClosing() {
    scene_ = TMapScene();
    update();
}

void TMapView::ActiveMapChanged(const std::string&) {
    Reload();
    ZoomToAll();
}

void TMapView::MapObjectDeleted(const TMapObjectRecord& object) {
    if (scene_.Remove(object.Id)) update();
}

void TMapView::RectShown(const ts::TavraRect& rect, int) {
    ShowRect(QRectF(QPointF(rect.X1, rect.Y1), QPointF(rect.X2, rect.Y2)));
}

void TMapView::SelectionChanged(const std::vector<std::string>&) { update(); }

}  // namespace tavra
