#pragma once
// The map window's view: draws the active map's layers, follows the session's selection and
// shown rectangle, and lets the user select objects by clicking, pan by dragging and zoom with
// the wheel. Only what is visible is read from the project, at a level of detail that suits
// the scale (TMapRenderer), and the picture is kept until the view or the map changes.

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <vector>

#include "host/gui/map_renderer.h"
#include "host/gui/map_scene.h"
#include "host/project/host_session.h"

class QAction;

namespace tavra {

class TMapView final : public QWidget, private TSessionListener {
    Q_OBJECT

public:
    explicit TMapView(ts::ComPtr<THostSession> session, QWidget* parent = nullptr);
    ~TMapView() override;

    const TMapScene& Scene() const { return scene_; }
    // Reads the active map again; an empty scene without a project or an active map.
    void Reload();
    // Shows every object of the map, with a small margin.
    void ZoomToAll();
    // Shows the rectangle (map units, corners in any order) whole and centred, as large as the
    // widget's shape allows. A rectangle too small to see grows to a thousandth of the map.
    void ShowRect(const QRectF& rect);
    // Shows an object's rectangle with room around it: three times its size, so that it fills
    // about a third of the view at most, and at least a two-hundredth of the map (a point).
    void Locate(const QRectF& rect);
    // Locates the union of the selected objects' rectangles; false when nothing is selected.
    bool ShowSelection();
    // "Показать выделенные": ShowSelection, enabled while something is selected.
    QAction* ShowSelectionAction() const { return showSelectionAction_; }
    // The part of the map that the widget covers now.
    QRectF VisibleRect() const;
    QPointF MapToWidget(const QPointF& point) const;
    QPointF WidgetToMap(const QPointF& point) const;
    // What the last drawing of the map read and drew.
    const TMapRenderer::TStats& RenderStats() const { return renderer_.Stats(); }

    // The outline colour of selected objects.
    static QColor HighlightColor();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // TSessionListener
    void ProjectOpened() override;
    void ProjectClosing() override;
    void ActiveMapChanged(const std::string& mapId) override;
    void MapObjectDeleted(const TMapObjectRecord& object) override;
    void RectShown(const ts::TavraRect& rect, int mode) override;
    void SelectionChanged(const std::vector<std::string>& selectedIds) override;

    // Pixels per map unit.
    double Scale() const;
    QTransform MapTransform() const;
    void ClickAt(const QPointF& position, Qt::KeyboardModifiers modifiers);
    // The selected objects of the map, read once per change of the selection.
    const std::vector<TMapScene::TObject>& SelectedObjects();
    void DrawSelection(QImage& image, const QPointF& origin, double scale);
    void MapChanged();
    void UpdateActions();

    ts::ComPtr<THostSession> session_;
    TMapScene scene_;
    TMapRenderer renderer_;
    // The map as last drawn, and where it was drawn from (its north-west corner and scale).
    QImage picture_;
    QPointF pictureOrigin_;
    double pictureScale_ = 0;
    bool pictureValid_ = false;
    std::vector<TMapScene::TObject> selected_;
    bool selectedValid_ = false;
    QAction* showSelectionAction_ = nullptr;
    // The rectangle asked for; the visible one has its centre and the widget's shape.
    QRectF shown_{0, 0, 1, 1};
    QPointF pressPosition_;
    QPointF pressCenter_;
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace tavra
