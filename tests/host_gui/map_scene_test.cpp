// Map shapes read from a project, and which object a click on the map finds.

#include "host/gui/map_scene.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/host_gui/gui_fixture.h"

namespace tavra {
namespace {

std::string Points(const QPolygonF& part) {
    std::string text;
    for (const QPointF& p : part)
        text += (text.empty() ? "" : ",") + QString("%1 %2").arg(p.x()).arg(p.y()).toStdString();
    return text;
}

std::string KindName(const std::optional<TWktShape>& shape) {
    if (!shape) return "box";
    switch (shape->Kind) {
        case TWktShape::TKind::Point:
            return "point";
        case TWktShape::TKind::LineString:
            return "line";
        case TWktShape::TKind::Polygon:
            return "polygon";
    }
    return "?";
}

// "kind:part;part" or "none".
std::string Describe(const std::optional<TWktShape>& shape) {
    if (!shape) return "none";
    std::string text = KindName(shape) + ":";
    for (std::size_t i = 0; i < shape->Parts.size(); ++i)
        text += (i ? ";" : "") + Points(shape->Parts[i]);
    return text;
}

struct TWktCase {
    const char* Text;
    const char* Expected;
};

void PrintTo(const TWktCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }

class WktShapeTest : public testing::TestWithParam<TWktCase> {};

TEST_P(WktShapeTest, ReadsTheShapeOrNone) {
    EXPECT_EQ(Describe(ParseWkt(GetParam().Text)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WktShapeTest,
    testing::Values(TWktCase{"POINT(1 2)", "point:1 2"},
                    TWktCase{"  point ( -1.5   +2e3 )  ", "point:-1.5 2000"},
                    TWktCase{"LINESTRING(0 0, 10 0, 10 5)", "line:0 0,10 0,10 5"},
                    TWktCase{"POLYGON((0 0, 4 0, 4 4, 0 0), (1 1, 2 1, 2 2, 1 1))",
                             "polygon:0 0,4 0,4 4,0 0;1 1,2 1,2 2,1 1"},
                    // Malformed or other forms: the object is drawn as its box.
                    TWktCase{"", "none"}, TWktCase{"CIRCLE(1 2)", "none"},
                    TWktCase{"POINT(1)", "none"}, TWktCase{"POINT(1 2, 3 4)", "none"},
                    TWktCase{"LINESTRING(1 2)", "none"}, TWktCase{"POLYGON((0 0, 1 1))", "none"},
                    TWktCase{"POLYGON(0 0, 1 0, 1 1)", "none"}, TWktCase{"POINT(1 2) tail", "none"},
                    TWktCase{"POINT(1 2", "none"}, TWktCase{"POINT(nan 2)", "none"},
                    TWktCase{"POINT(1,2)", "none"}));

class MapSceneTest : public test::TGuiTest {
protected:
    void SetUp() override {
        TGuiTest::SetUp();
        test::WriteMapProject(Path("map.tavra"));
        project_ = TProjectDatabase::Open(Path("map.tavra"));
    }

    std::unique_ptr<TProjectDatabase> project_;
};

TEST_F(MapSceneTest, LoadsTheMapsLayersInOrderWithTheirShapes) {
    const TMapScene scene = TMapScene::Load(*project_, "M1");
    std::string text;
    for (const auto& layer : scene.Layers()) {
        text += layer.Id + ":";
        for (const auto& object : layer.Objects)
            text += " " + object.Id + "=" + KindName(object.Shape);
        text += ";";
    }
    // Objects in ID order; the unreadable shape falls back to the box.
    EXPECT_EQ(text, "L_TOP: A=box LN=line P=polygon PT=point;L_BOTTOM: BAD=box U=box;");
    EXPECT_EQ(scene.Extent(), QRectF(QPointF(0, 0), QPointF(52, 40)));
    EXPECT_NE(scene.Layers()[0].Color, scene.Layers()[1].Color);

    const TMapScene other = TMapScene::Load(*project_, "M2");
    ASSERT_EQ(other.ObjectCount(), 1u);
    EXPECT_EQ(other.Extent(), QRectF(QPointF(100, 100.25), QPointF(110, 110)));
}

TEST_F(MapSceneTest, AClickFindsTheTopmostObjectUnderIt) {
    const TMapScene scene = TMapScene::Load(*project_, "M1");
    struct TClick {
        QPointF At;
        const char* Expected;
    };
    const TClick clicks[] = {
        {{5, 5}, "A"},                           // the top layer's box hides the bottom layer's
        {{22, 2}, "P"},                          // inside the polygon
        {{25, 5}, "U"},                          // in the polygon's hole the layer below shows
        {{15, 5}, "U"},                          // only the bottom layer is there
        {{15, 20.4}, "LN"},                      // near the line, within the tolerance
        {{15, 21}, ""},                          // beyond it
        {{40.3, 39.8}, "PT"}, {{51, 1}, "BAD"},  // drawn, and found, as its box
        {{35, 30}, ""},
    };
    for (const TClick& click : clicks) {
        const TMapScene::TObject* object = scene.ObjectAt(click.At, 0.5);
        EXPECT_EQ(object ? object->Id : "", click.Expected)
            << "at " << click.At.x() << " " << click.At.y();
    }
}

TEST_F(MapSceneTest, ARemovedObjectIsNeitherFoundNorHit) {
    TMapScene scene = TMapScene::Load(*project_, "M1");
    EXPECT_TRUE(scene.Remove("A"));
    EXPECT_FALSE(scene.Remove("A"));
    EXPECT_EQ(scene.Find("A"), nullptr);
    EXPECT_EQ(scene.ObjectAt({5, 5}, 0.5)->Id, "U");
}

}  // namespace
}  // namespace tavra
