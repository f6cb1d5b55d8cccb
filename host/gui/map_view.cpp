/*
 * Shows the scene of the session's active map in a widget. shown_ holds the requested map
 * rectangle, Scale and VisibleRect fit it to the widget, and MapTransform converts between map
 * units and pixels with y flipped. Painting renders the layers into picture_ only when the size,
 * origin or scale has moved or MapChanged has invalidated it, then draws the selection over a
 * copy. Mouse and wheel events change shown_ or the session's selection, and session callbacks
 * reload the scene, clear the caches or move the view. Database errors go to the session's error
 * log instead of propagating.
 */
#include "host/gui/map_view.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"

namespace tavra {
namespace {

constexpr double kPickPixels = 4;     // how near a line or point a click must be
constexpr double kZoomStep = 1.25;    // per wheel notch
constexpr double kMargin = 0.05;      // around the whole map
constexpr double kLocateGrowth = 3;   // a located object fills a third of the view at most
// Beyond this many selected objects, the highlight shows their boxes without reading shapes.
constexpr std::size_t kShapedSelection = 20000;

}  // namespace

TMapView::TMapView(ts::ComPtr<THostSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    setObjectName("mapView");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    showSelectionAction_ = new QAction("Показать &выделенные", this);
    showSelectionAction_->setObjectName("showSelectionAction");
    showSelectionAction_->setStatusTip("Показать на карте выделенные объекты");
    // When none of the selected objects is on this map, a status tip sent to the top-level window
    // tells the user, and the view does not move.
    connect(showSelectionAction_, &QAction::triggered, this, [this] {
        if (ShowSelection()) return;
        // Selected objects of another map only.
        QStatusTipEvent tip("Выделенных объектов на этой карте нет");
        QApplication::sendEvent(window(), &tip);
    });
    // The listener is registered before the first load and removed again in the destructor.
    session_->AddListener(this);
    Reload();
    ZoomToAll();
    UpdateActions();
}

TMapView::~TMapView() { session_->RemoveListener(this); }

void TMapView::Reload() {
    // The scene is reset first, so a failed load leaves an empty scene rather than the previous
    // map.
    scene_ = TMapScene();
    if (session_->HasProject() && !session_->ActiveMapId().empty()) {
        try {
            scene_ = TMapScene::Load(session_->Project(), session_->ActiveMapId());
        } catch (const ts::EError& e) {
            session_->ErrorLog()->ReportError(ts::TGvShortName::From("Tavra"),
                                              ts::TGvShortName::From(e.Message()));
        }
    }
    MapChanged();
}

// Invalidates both caches, so the next paint renders the picture again and reads the selection
// again.
void TMapView::MapChanged() {
    pictureValid_ = false;
    selectedValid_ = false;
    selected_.clear();
    update();
}

void TMapView::UpdateActions() {
    showSelectionAction_->setEnabled(session_->HasProject() &&
                                     !session_->MapSelection().Ids().empty());
}

void TMapView::ZoomToAll() {
    const auto found = scene_.Extent();
    // With no objects, a unit square is shown.
    if (!found) return ShowRect(QRectF(0, 0, 1, 1));
    const QRectF extent = *found;
    // A map of one point has no size to take a margin of; ShowRect gives it one.
    const double margin = std::max(extent.width(), extent.height()) * kMargin;
    ShowRect(extent.adjusted(-margin, -margin, margin, margin));
}

void TMapView::ShowRect(const QRectF& rect) {
    QRectF r = rect.normalized();
    const QRectF extent = scene_.Extent().value_or(QRectF());
    // A rectangle is widened only when both of its sides are below a thousandth of the map's
    // larger side. With no extent, or a map of zero size, the minimum is one map unit; the negated
    // test also catches NaN. On a map 5000 units wide, a 2 by 1 rectangle becomes 5 by 5 about its
    // centre, while a 2000 by 1 line keeps its shape.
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

void TMapView::Locate(const QRectF& rect) {
    const QRectF r = rect.normalized();
    const QRectF extent = scene_.Extent().value_or(QRectF());
    double least = std::max(extent.width(), extent.height()) / 200;
    if (!(least > 0)) least = 1;
    // Each side is tripled, then raised to at least a two-hundredth of the map: on a 2000-unit
    // map, an object 4 by 1 gives a 12 by 10 rectangle about its centre.
    const double w = std::max(r.width() * kLocateGrowth, least);
    const double h = std::max(r.height() * kLocateGrowth, least);
    QRectF shown(0, 0, w, h);
    shown.moveCenter(r.center());
    ShowRect(shown);
}

bool TMapView::ShowSelection() {
    const auto& selected = SelectedObjects();
    if (selected.empty()) return false;
    // Starting from the first box, not an empty rectangle, keeps a lone point's coordinates in the
    // union.
    QRectF all = selected.front().Bounds;
    for (const auto& object : selected) {
        // united() would skip a point's box, which is null.
        const QRectF& b = object.Bounds;
        all.setCoords(std::min(all.left(), b.left()), std::min(all.top(), b.top()),
                      std::max(all.right(), b.right()), std::max(all.bottom(), b.bottom()));
    }
    Locate(all);
    return true;
}

// The smaller of the two fits, so all of shown_ stays visible: an 800 by 600 widget showing 100 by
// 50 units gives min(8, 12) = 8. The widget counts as at least one pixel each way.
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
    // The widget's whole area in map units, centred on shown_'s centre: at scale 8 and 800 by 600
    // pixels, it is 100 by 75 units.
    QRectF visible(0, 0, std::max(1, width()) / s, std::max(1, height()) / s);
    visible.moveCenter(shown_.center());
    return visible;
}

QTransform TMapView::MapTransform() const {
    // y grows north on the map and down on the screen.
    const double s = Scale();
    const QRectF v = VisibleRect();
    // Maps x to (x − left)·s and y to (bottom − y)·s, so the visible rectangle's larger-y edge
    // lands on the widget's top row.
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
    const QRectF visible = VisibleRect();
    const double scale = Scale();
    // (left, bottom) is the north-west corner, the point the picture is drawn from.
    const QPointF origin(visible.left(), visible.bottom());
    // Exact: QPointF's own comparison is fuzzy, and a pan of a pixel deep down is a tiny one.
    if (!pictureValid_ || picture_.size() != size() || pictureOrigin_.x() != origin.x() ||
        pictureOrigin_.y() != origin.y() || pictureScale_ != scale) {
        // The image is reallocated only on a resize; RGB32 is also the format DrawSelection writes
        // pixels into directly.
        if (picture_.size() != size()) picture_ = QImage(size(), QImage::Format_RGB32);
        try {
            renderer_.Render(scene_, picture_, origin, scale);
        } catch (const ts::EError& e) {
            session_->ErrorLog()->ReportError(ts::TGvShortName::From("Tavra"),
                                              ts::TGvShortName::From(e.Message()));
        }
        // Origin and scale are recorded even when rendering threw, so the same view is not
        // rendered again until something changes.
        pictureOrigin_ = origin;
        pictureScale_ = scale;
        pictureValid_ = true;
    }
    // With nothing selected, the cached picture is drawn as it is, without a copy.
    if (session_->MapSelection().Ids().empty()) {
        painter.drawImage(0, 0, picture_);
        return;
    }
    // The selection goes over a copy: the map stays as it is for the next change of selection.
    QImage frame = picture_.copy();
    DrawSelection(frame, origin, scale);
    painter.drawImage(0, 0, frame);
}

const std::vector<TMapScene::TObject>& TMapView::SelectedObjects() {
    if (selectedValid_) return selected_;
    selected_.clear();
    const auto& ids = session_->MapSelection().Ids();
    // Above the threshold only boxes are read, and each object's shape is skipped.
    const bool shapes = ids.size() <= kShapedSelection;
    try {
        for (const std::string& id : ids)
            if (auto object = scene_.Find(id, shapes)) selected_.push_back(std::move(*object));
    } catch (const ts::EError& e) {
        session_->ErrorLog()->ReportError(ts::TGvShortName::From("Tavra"),
                                          ts::TGvShortName::From(e.Message()));
    }
    // Marked valid even after an error, so the objects read so far are kept until the selection or
    // the map changes.
    selectedValid_ = true;
    return selected_;
}

void TMapView::DrawSelection(QImage& image, const QPointF& origin, double scale) {
    QPen pen(HighlightColor());
    pen.setCosmetic(true);
    pen.setWidthF(3);
    QColor fill = HighlightColor();
    fill.setAlpha(70);
    const QTransform transform = TMapRenderer::Transform(origin, scale);
    // Widens the visible rectangle by a point marker's radius plus the pen's 3 pixels, converted
    // to map units, so markers and outlines just beyond the edge still show.
    const double reach = (TMapRenderer::kPointRadius + 3) / scale;
    const QRectF visible = VisibleRect().adjusted(-reach, -reach, reach, reach);
    const QRgb highlight = HighlightColor().rgb();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& object : SelectedObjects()) {
        const QRectF& b = object.Bounds;
        if (b.left() > visible.right() || b.right() < visible.left() ||
            b.top() > visible.bottom() || b.bottom() < visible.top())
            continue;
        const bool point = b.width() == 0 && b.height() == 0;
        // A box of zero size is a point and is drawn as a marker; a box at least 2 pixels across
        // is drawn as its shape.
        if (point || std::max(b.width(), b.height()) * scale >= 2) {
            TMapRenderer::DrawObject(painter, transform, object, pen, QBrush(fill));
            continue;
        }
        // Smaller than a pixel or two: the pixels it lies in.
        const QPointF a = transform.map(QPointF(b.left(), b.bottom()));
        const int x0 = std::max(0, static_cast<int>(std::floor(a.x())));
        const int y0 = std::max(0, static_cast<int>(std::floor(a.y())));
        const int x1 = std::min(image.width() - 1, x0 + 1);
        const int y1 = std::min(image.height() - 1, y0 + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = highlight;
    }
}

void TMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = event->position();
    // Every move of this drag is measured from the centre at press time, so rounding does not
    // accumulate.
    pressCenter_ = shown_.center();
}

void TMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QPointF delta = event->position() - pressPosition_;
    // A move shorter than the platform's drag distance leaves the press a click.
    if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    const double s = Scale();
    // The map follows the cursor. The x offset is subtracted because dragging right brings western
    // parts into view, and the y offset is added because screen y grows down while map y grows
    // north.
    shown_.moveCenter(pressCenter_ + QPointF(-delta.x() / s, delta.y() / s));
    update();
}

void TMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // Only a press that never became a drag selects.
    if (!dragging_) ClickAt(event->position(), event->modifiers());
    dragging_ = false;
}

void TMapView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units per notch; smooth-scrolling devices may report fractions of a notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    // The map point under the cursor stays where it is.
    const double factor = std::pow(kZoomStep, -notches);
    const QPointF anchor = WidgetToMap(event->position());
    // Scaling the centre's offset from the anchor by the same factor keeps the anchor fixed:
    // anchor (0,0), centre (10,0) and factor 0.8 give a centre of (8,0).
    const QPointF centre = anchor + (shown_.center() - anchor) * factor;
    shown_.setSize(shown_.size() * factor);
    shown_.moveCenter(centre);
    update();
    event->accept();
}

void TMapView::ClickAt(const QPointF& position, Qt::KeyboardModifiers modifiers) {
    if (!session_->HasProject()) return;
    std::optional<TMapScene::TObject> object;
    try {
        // The tolerance is four pixels converted to map units at the current scale.
        object = scene_.ObjectAt(WidgetToMap(position), kPickPixels / Scale());
    } catch (const ts::EError& e) {
        session_->ErrorLog()->ReportError(ts::TGvShortName::From("Tavra"),
                                          ts::TGvShortName::From(e.Message()));
        return;
    }
    TMapSelection& selection = session_->MapSelection();
    // Ctrl toggles the clicked object and ignores clicks on empty map; a plain click selects that
    // object alone, or clears the selection on empty map.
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
    UpdateActions();
}

void TMapView::ProjectClosing() {
    scene_ = TMapScene();
    MapChanged();
    // The action is disabled directly here, without asking the session.
    showSelectionAction_->setEnabled(false);
}

void TMapView::ActiveMapChanged(const std::string&) {
    Reload();
    ZoomToAll();
}

void TMapView::MapObjectDeleted(const TMapObjectRecord&) {
    // The project's index has already let the object go.
    scene_.Refresh();
    MapChanged();
}

void TMapView::RectShown(const ts::TavraRect& rect, int mode) {
    const QRectF r(QPointF(rect.X1, rect.Y1), QPointF(rect.X2, rect.Y2));
    // Mode 1 shows an object: with room around it, so that it can be seen where it lies.
    if (mode == 1)
        Locate(r);
    else
        ShowRect(r);
}

void TMapView::SelectionChanged(const std::vector<std::string>&) {
    // Only the selection cache is cleared; the cached picture stays valid because the selection is
    // drawn over a copy of it.
    selectedValid_ = false;
    selected_.clear();
    UpdateActions();
    update();
}

}  // namespace tavra
