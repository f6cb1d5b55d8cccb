// The map view over a small project: the shown rectangle and the selection that the add-ons ask
// for through the automation model, clicks, dragging and the wheel.

#include "host/gui/map_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "tests/host_gui/host_window_fixture.h"

namespace tavra {
namespace {

std::string Selected(THostSession& session) {
    std::string text;
    for (const auto& id : session.MapSelection().Ids()) text += (text.empty() ? "" : " ") + id;
    return text;
}

bool IsHighlight(QRgb pixel) {
    const QColor h = TMapView::HighlightColor();
    return std::abs(qRed(pixel) - h.red()) <= 2 && std::abs(qGreen(pixel) - h.green()) <= 2 &&
           std::abs(qBlue(pixel) - h.blue()) <= 2;
}

int HighlightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += IsHighlight(image.pixel(x, y));
    return count;
}

class MapViewTest : public test::THostWindowTest {
protected:
    void SetUp() override {
        THostWindowTest::SetUp();
        test::WriteMapProject(Path("map.tavra"));
        Open(Path("map.tavra"));
        view_ = window_->MapView();
    }

    // The pixel under a map point: the one whose square holds it.
    QRgb PixelAt(const QImage& image, const QPointF& mapPoint) const {
        const QPointF p = view_->MapToWidget(mapPoint);
        return image.pixel(static_cast<int>(std::floor(p.x())),
                           static_cast<int>(std::floor(p.y())));
    }
    void Click(const QPointF& mapPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view_, Qt::LeftButton, modifiers, view_->MapToWidget(mapPoint).toPoint());
    }
    void SendMouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button,
                   Qt::MouseButtons held) {
        QMouseEvent event(type, at, view_->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view_, &event);
    }

    TMapView* view_ = nullptr;
};

TEST_F(MapViewTest, ShowRectThroughTheAutomationModelShowsThatRectangle) {
    struct TCase {
        const char* Name;
        ts::TavraRect Rect;
        QPointF Centre;
        double Fills;     // the size of the side that fills the widget
        bool WidthFills;  // that side is the width; else the smaller side
    };
    const TCase cases[] = {
        {"box", {0, 0, 10, 10}, {5, 5}, 10, false},
        {"corners in the other order", {10, 10, 0, 0}, {5, 5}, 10, false},
        // One side empty: the other one fills the widget.
        {"horizontal line", {0, 20, 30, 20}, {15, 20}, 30, true},
        // Nothing to fill: a thousandth of the map (52 wide).
        {"point", {40, 40, 40, 40}, {40, 40}, 0.052, false},
    };
    const auto view = session_->MainWindow()->ActiveMapWindow()->View();
    for (const TCase& c : cases) {
        view_->ZoomToAll();
        view->ShowRect(c.Rect.X1, c.Rect.Y1, c.Rect.X2, c.Rect.Y2, 0);
        const QRectF visible = view_->VisibleRect();
        EXPECT_NEAR(visible.center().x(), c.Centre.x(), 1e-9) << c.Name;
        EXPECT_NEAR(visible.center().y(), c.Centre.y(), 1e-9) << c.Name;
        const double side =
            c.WidthFills ? visible.width() : std::min(visible.width(), visible.height());
        EXPECT_NEAR(side, c.Fills, 1e-9) << c.Name;
    }
}

// Room on each side of r within the visible rectangle, as a share of r's own size (of the
// larger side for a flat or empty r): the least of the four.
double Room(const QRectF& visible, const QRectF& r) {
    const double unit = std::max({r.width(), r.height(), 1e-12});
    return std::min({r.left() - visible.left(), visible.right() - r.right(),
                     r.top() - visible.top(), visible.bottom() - r.bottom()}) /
           unit;
}

TEST_F(MapViewTest, LocatingAnObjectShowsItWithRoomAround) {
    struct TCase {
        const char* Id;
        QRectF Bounds;
    };
    const TCase cases[] = {
        {"A", QRectF(QPointF(0, 0), QPointF(10, 10))},
        {"BAD", QRectF(QPointF(50, 0), QPointF(52, 2))},
        {"LN", QRectF(QPointF(0, 20), QPointF(30, 20))},  // flat: no height of its own
        {"PT", QRectF(QPointF(40, 40), QPointF(40, 40))},  // a point: no size at all
    };
    const auto view = session_->MainWindow()->ActiveMapWindow()->View();
    for (const TCase& c : cases) {
        view_->ZoomToAll();
        const QRectF& b = c.Bounds;
        // Mode 1: "show this object", as the add-on asks for a found object.
        view->ShowRect(b.left(), b.top(), b.right(), b.bottom(), 1);
        const QRectF visible = view_->VisibleRect();
        EXPECT_NEAR(visible.center().x(), b.center().x(), 1e-9) << c.Id;
        EXPECT_NEAR(visible.center().y(), b.center().y(), 1e-9) << c.Id;
        EXPECT_GE(Room(visible, b), 0.99) << c.Id;
        // A third of the view at most, and a point still gets a view of some size (the
        // map is 52 units wide).
        EXPECT_LE(b.width(), visible.width() / 3 + 1e-9) << c.Id;
        EXPECT_LE(b.height(), visible.height() / 3 + 1e-9) << c.Id;
        EXPECT_GE(std::min(visible.width(), visible.height()), 52.0 / 200 - 1e-9) << c.Id;
        // It is drawn there, not just pointed at: the view shows it at a size one can see.
        EXPECT_GE(view_->MapToWidget(b.bottomRight()).x() - view_->MapToWidget(b.topLeft()).x(),
                  b.width() > 0 ? 50.0 : 0.0)
            << c.Id;
    }
    // Mode 0 still shows the rectangle edge to edge.
    view->ShowRect(0, 0, 10, 10, 0);
    EXPECT_NEAR(std::min(view_->VisibleRect().width(), view_->VisibleRect().height()), 10, 1e-9);
}

TEST_F(MapViewTest, ShowSelectedBringsAFarSelectionIntoView) {
    QAction* show = view_->ShowSelectionAction();
    ASSERT_NE(show, nullptr);
    // It is in the main window's "Вид" menu, after "Показать всё".
    EXPECT_EQ(Items(Menu("&Вид")), "&Показать всё|Показать &выделенные");
    EXPECT_FALSE(show->isEnabled());  // nothing selected

    // Looking closely at A, far from the objects about to be selected.
    view_->ShowRect(QRectF(QPointF(0, 0), QPointF(2, 2)));
    const auto selection = session_->Selection();
    selection->BeginUpdate();
    selection->Add("PT", 0);
    selection->Add("BAD", 0);
    selection->EndUpdate();
    const QRectF both(QPointF(40, 0), QPointF(52, 40));
    EXPECT_FALSE(view_->VisibleRect().intersects(both));
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    const QRectF visible = view_->VisibleRect();
    EXPECT_GE(Room(visible, both), 0.99);
    EXPECT_NEAR(visible.center().x(), both.center().x(), 1e-9);
    EXPECT_NEAR(visible.center().y(), both.center().y(), 1e-9);
    // And they are highlighted there.
    const QImage image = view_->grab().toImage();
    EXPECT_TRUE(IsHighlight(PixelAt(image, {40, 40})));
    EXPECT_TRUE(IsHighlight(PixelAt(image, {50, 1})));

    // An object of the other map selected alone is no selection to show on this one.
    selection->Clear();
    EXPECT_FALSE(show->isEnabled());
    EXPECT_FALSE(view_->ShowSelection());
    EXPECT_EQ(view_->VisibleRect(), visible);
    selection->Select("O", 0);
    EXPECT_FALSE(view_->ShowSelection());
    EXPECT_EQ(view_->VisibleRect(), visible);
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    EXPECT_EQ(view_->VisibleRect(), visible);
    EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(),
              "Выделенных объектов на этой карте нет");
    window_->CloseProject();
    EXPECT_FALSE(show->isEnabled());
}

TEST_F(MapViewTest, SelectingThroughTheAutomationModelHighlightsTheObjects) {
    EXPECT_EQ(HighlightPixels(view_->grab().toImage()), 0);

    session_->Selection()->Select("A", 0);
    QImage image = view_->grab().toImage();
    // A's west edge is highlighted; P's east edge (also U's) is not.
    EXPECT_TRUE(IsHighlight(PixelAt(image, {0, 5})));
    EXPECT_FALSE(IsHighlight(PixelAt(image, {30, 5})));
    EXPECT_EQ(window_->SelectionText().toStdString(), "Выбрано объектов: 1");

    const auto selection = session_->Selection();
    selection->BeginUpdate();
    selection->Add("P", 0);
    selection->Add("PT", 0);
    selection->EndUpdate();
    image = view_->grab().toImage();
    EXPECT_TRUE(IsHighlight(PixelAt(image, {30, 5})));
    EXPECT_TRUE(IsHighlight(PixelAt(image, {40, 40})));
    EXPECT_EQ(window_->SelectionText().toStdString(), "Выбрано объектов: 3");

    selection->Clear();
    EXPECT_EQ(HighlightPixels(view_->grab().toImage()), 0);
}

TEST_F(MapViewTest, ClicksSelectTheTopmostObjectAndCtrlClicksToggle) {
    struct TStep {
        QPointF At;
        Qt::KeyboardModifiers Modifiers;
        const char* Selected;
    };
    const TStep steps[] = {
        {{5, 5}, Qt::NoModifier, "A"},
        {{22, 2}, Qt::NoModifier, "P"},
        {{5, 5}, Qt::ControlModifier, "P A"},
        {{40, 40}, Qt::ControlModifier, "P A PT"},
        {{22, 2}, Qt::ControlModifier, "A PT"},
        {{35, 30}, Qt::ControlModifier, "A PT"},  // Ctrl on nothing changes nothing
        {{15, 20}, Qt::NoModifier, "LN"},
        {{35, 30}, Qt::NoModifier, ""},
    };
    for (const TStep& step : steps) {
        Click(step.At, step.Modifiers);
        EXPECT_EQ(Selected(*session_), step.Selected) << step.At.x() << " " << step.At.y();
    }
}

TEST_F(MapViewTest, DraggingPansAndTheWheelZoomsAroundTheCursor) {
    session_->Selection()->Select("A", 0);
    const QRectF before = view_->VisibleRect();
    const double scale = view_->width() / before.width();

    const QPointF from = view_->MapToWidget({5, 5});
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, from + QPointF(60, 30), Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, from + QPointF(60, 30), Qt::LeftButton, Qt::NoButton);
    const QRectF panned = view_->VisibleRect();
    // The map follows the mouse: east on the screen is east, down is south.
    EXPECT_NEAR(panned.center().x(), before.center().x() - 60 / scale, 1e-9);
    EXPECT_NEAR(panned.center().y(), before.center().y() + 30 / scale, 1e-9);
    EXPECT_EQ(Selected(*session_), "A");  // a drag is no click

    const QPointF cursor(view_->width() / 3.0, view_->height() / 4.0);
    const QPointF under = view_->WidgetToMap(cursor);
    QWheelEvent wheel(cursor, view_->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_, &wheel);
    EXPECT_NEAR(view_->VisibleRect().width(), panned.width() / 1.25, 1e-9);
    EXPECT_NEAR(view_->WidgetToMap(cursor).x(), under.x(), 1e-9);
    EXPECT_NEAR(view_->WidgetToMap(cursor).y(), under.y(), 1e-9);
}

TEST_F(MapViewTest, TheViewFollowsTheActiveMapAndDeletions) {
    session_->SetActiveMap("M2");
    EXPECT_EQ(view_->Scene().ObjectCount(), 1u);
    EXPECT_TRUE(view_->VisibleRect().contains(QRectF(QPointF(100, 100.25), QPointF(110, 110))));

    session_->DeleteMapObject("O");
    EXPECT_EQ(view_->Scene().ObjectCount(), 0u);

    window_->CloseProject();
    EXPECT_TRUE(view_->Scene().Layers().empty());
}

}  // namespace
}  // namespace tavra
