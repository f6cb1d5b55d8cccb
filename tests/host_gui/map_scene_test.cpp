// Map shapes read from a project, and which object a click on the map finds.

#include "host/gui/map_scene.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "host/gui/map_renderer.h"
#include "host/project/demo_project.h"
#include "host/project/project_schema.h"
#include "tests/host_gui/gui_fixture.h"
#include "tests/support/server_database.h"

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

// "layer: id=kind ...; layer: ...", the objects grouped by layer.
std::string Listed(const TMapScene& scene, const std::vector<TMapScene::TObject>& objects) {
    std::string text;
    std::size_t layer = scene.Layers().size();
    for (const auto& object : objects) {
        if (object.Layer != layer) {
            layer = object.Layer;
            text += (text.empty() ? "" : ";") + scene.Layers()[layer].Id + ":";
        }
        text += " " + object.Id + "=" + KindName(object.Shape);
    }
    return text;
}

TEST_F(MapSceneTest, LoadsTheMapsLayersInOrderWithTheirShapes) {
    const TMapScene scene = TMapScene::Load(*project_, "M1");
    ASSERT_EQ(scene.Layers().size(), 2u);
    EXPECT_EQ(scene.Layers()[0].Id, "L_TOP");
    EXPECT_EQ(scene.Layers()[1].Caption, "Нижний");
    EXPECT_EQ(scene.Extent(), QRectF(QPointF(0, 0), QPointF(52, 40)));
    // Objects in ID order; the unreadable shape falls back to the box.
    EXPECT_EQ(Listed(scene, scene.ObjectsIn(*scene.Extent())),
              "L_TOP: A=box LN=line P=polygon PT=point;L_BOTTOM: BAD=box U=box");
    EXPECT_NE(scene.Layers()[0].Color, scene.Layers()[1].Color);

    const TMapScene other = TMapScene::Load(*project_, "M2");
    ASSERT_EQ(other.ObjectCount(), 1u);
    EXPECT_EQ(other.Extent(), QRectF(QPointF(100, 100.25), QPointF(110, 110)));
    // The other map's object is no object of this one, wherever it lies.
    EXPECT_FALSE(scene.Find("O").has_value());
    EXPECT_EQ(scene.ObjectsIn(QRectF(QPointF(90, 90), QPointF(120, 120))).size(), 0u);
}

// Boxes whose numbers single precision cannot hold, next to each other: the index rounds its
// boxes outwards, and only the project's own numbers may decide what a rectangle meets.
void WriteFineProject(const std::string& path) {
    auto project = TProjectDatabase::Create(path);
    project->Connection().Exec(R"sql(
        INSERT INTO tavra_maps (id, caption) VALUES ('M', 'Карта'), ('N', 'Другая');
        INSERT INTO tavra_layers (id, map_id, caption, sort_order) VALUES
            ('A', 'M', 'Верх', 0), ('B', 'M', 'Низ', 1), ('X', 'N', 'Чужой', 0);
        INSERT INTO tavra_objects (id, layer_id, x1, y1, x2, y2, shape) VALUES
            ('F1', 'A', 1000.1, 2000.1, 1000.3, 2000.3, NULL),
            ('F2', 'A', 1000.30000001, 2000.1, 1000.5, 2000.3, NULL),
            ('PT', 'B', 1000.4, 2000.2, 1000.4, 2000.2, 'POINT(1000.4 2000.2)'),
            ('LN', 'B', 990, 2000.25, 1010, 2000.25, 'LINESTRING(990 2000.25, 1010 2000.25)'),
            ('BIG', 'B', 0, 0, 5000, 5000, NULL),
            ('FAR', 'A', -7e6, -7e6, -6.9e6, -6.9e6, NULL),
            ('XX', 'X', 1000, 2000, 1001, 2001, NULL);
    )sql");
}

TEST_F(MapSceneTest, TheIndexGivesExactlyTheObjectsThatMeetARectangle) {
    WriteFineProject(Path("fine.tavra"));
    auto project = TProjectDatabase::Open(Path("fine.tavra"));
    const TMapScene scene = TMapScene::Load(*project, "M");
    struct TCase {
        const char* Name;
        QRectF Rect;
        const char* Expected;
    };
    const TCase cases[] = {
        {"everything", QRectF(QPointF(-1e7, -1e7), QPointF(1e7, 1e7)),
         "A: F1=box F2=box FAR=box;B: BIG=box LN=line PT=point"},
        {"nothing but the big box", QRectF(QPointF(10, 10), QPointF(20, 20)), "B: BIG=box"},
        {"an edge touches", QRectF(QPointF(5000, 5000), QPointF(5001, 5001)), "B: BIG=box"},
        {"past the edge", QRectF(QPointF(5000.001, 0), QPointF(5001, 1)), ""},
        // F1 ends at 1000.3, F2 starts a hundred-millionth later: one float apart at most.
        {"F1's east edge", QRectF(QPointF(1000.3, 2000.15), QPointF(1000.300000005, 2000.16)),
         "A: F1=box;B: BIG=box"},
        {"between F1 and F2", QRectF(QPointF(1000.300000002, 2000.15),
                                     QPointF(1000.300000008, 2000.16)),
         "B: BIG=box"},
        {"F2's west edge", QRectF(QPointF(1000.30000001, 2000.15), QPointF(1000.31, 2000.16)),
         "A: F2=box;B: BIG=box"},
        {"a point", QRectF(QPointF(1000.4, 2000.2), QPointF(1000.4, 2000.2)),
         "A: F2=box;B: BIG=box PT=point"},
        {"a flat line", QRectF(QPointF(995, 2000.25), QPointF(996, 2000.26)),
         "B: BIG=box LN=line"},
        {"just under the flat line", QRectF(QPointF(995, 2000.24), QPointF(996, 2000.2499)),
         "B: BIG=box"},
        {"corners the other way round", QRectF(QPointF(20, 20), QPointF(10, 10)), "B: BIG=box"},
        {"far away", QRectF(QPointF(-6.95e6, -6.95e6), QPointF(-6.94e6, -6.94e6)), "A: FAR=box"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Listed(scene, scene.ObjectsIn(c.Rect)), c.Expected) << c.Name;
    EXPECT_EQ(scene.ObjectCount(), 6u);
}

// The fine project as a version 1 host wrote it: no index, no triggers.
void MakeOld(const std::string& path) {
    TSqliteConnection c(path, TSqliteConnection::Mode::OpenExisting);
    std::string drop;
    auto triggers = c.Prepare("SELECT name FROM sqlite_schema WHERE type = 'trigger'");
    while (triggers.Step()) drop += "DROP TRIGGER " + triggers.Text(0) + ";";
    c.Exec(drop + "DROP TABLE tavra_objects_rtree; UPDATE tavra_schema SET version = 1");
    auto s = c.Prepare("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'tavra^_objects^_rtree%' "
                       "ESCAPE '^'");
    ASSERT_TRUE(s.Step());
    ASSERT_EQ(s.Int(0), 0);
}

// "entries/objects/stale": the index's entries, the objects, and entries of no object.
std::string IndexState(TProjectDatabase& project) {
    auto s = project.Connection().Prepare(
        "SELECT (SELECT count(*) FROM tavra_objects_rtree), (SELECT count(*) FROM tavra_objects), "
        "(SELECT count(*) FROM tavra_objects_rtree r WHERE NOT EXISTS "
        "(SELECT 1 FROM tavra_objects o WHERE o.rowid = r.id))");
    if (!s.Step()) return "?";
    return std::to_string(s.Int(0)) + "/" + std::to_string(s.Int(1)) + "/" + std::to_string(s.Int(2));
}

TEST_F(MapSceneTest, AnOldProjectGetsItsIndexWhenOpenedAndShowsTheSameMap) {
    WriteFineProject(Path("new.tavra"));
    WriteFineProject(Path("old.tavra"));
    MakeOld(Path("old.tavra"));

    auto fresh = TProjectDatabase::Open(Path("new.tavra"));
    auto upgraded = TProjectDatabase::Open(Path("old.tavra"));
    {
        auto version = upgraded->Connection().Prepare("SELECT version FROM tavra_schema");
        ASSERT_TRUE(version.Step());
        EXPECT_EQ(version.Int(0), kSchemaVersion);
    }
    EXPECT_EQ(IndexState(*upgraded), "7/7/0");
    for (const char* map : {"M", "N"}) {
        const TMapScene a = TMapScene::Load(*fresh, map);
        const TMapScene b = TMapScene::Load(*upgraded, map);
        EXPECT_EQ(a.Extent(), b.Extent()) << map;
        const QRectF all(QPointF(-1e7, -1e7), QPointF(1e7, 1e7));
        EXPECT_EQ(Listed(a, a.ObjectsIn(all)), Listed(b, b.ObjectsIn(all))) << map;
        // Drawn the same, pixel for pixel, at a scale where the small boxes are drawn as such.
        QImage first(300, 200, QImage::Format_RGB32), second(300, 200, QImage::Format_RGB32);
        TMapRenderer one, two;
        one.Render(a, first, QPointF(999.9, 2000.5), 200);
        two.Render(b, second, QPointF(999.9, 2000.5), 200);
        EXPECT_GT(one.Stats().Shapes, 0) << map;
        EXPECT_EQ(first, second) << map;
    }
    upgraded.reset();
    // The index is the project's now, kept by its triggers from then on.
    TSqliteConnection c(Path("old.tavra"), TSqliteConnection::Mode::OpenExisting);
    c.Exec("DELETE FROM tavra_objects WHERE id = 'F1'");
    auto reopened = TProjectDatabase::Open(Path("old.tavra"));
    const TMapScene scene = TMapScene::Load(*reopened, "M");
    EXPECT_EQ(Listed(scene, scene.ObjectsIn(QRectF(QPointF(1000, 2000), QPointF(1000.2, 2000.2)))),
              "B: BIG=box");
}

TEST_F(MapSceneTest, WhateverWritesObjectsKeepsTheIndex) {
    WriteFineProject(Path("fine.tavra"));
    {
        // Another program's plain SQL: new, moved, replaced and deleted objects, and a layer
        // written after its objects.
        TSqliteConnection c(Path("fine.tavra"), TSqliteConnection::Mode::OpenExisting);
        c.Exec(R"sql(
            INSERT INTO tavra_objects (id, layer_id, x1, y1, x2, y2) VALUES
                ('NEW', 'A', 10, 10, 11, 11), ('LATE', 'C', 12, 12, 13, 13),
                ('BACK', 'B', 15, 16, 14, 15);
            INSERT INTO tavra_layers (id, map_id, caption, sort_order) VALUES ('C', 'M', 'Поздний', 2);
            UPDATE tavra_objects SET x1 = 20, x2 = 21 WHERE id = 'F1';
            INSERT OR REPLACE INTO tavra_objects (id, layer_id, x1, y1, x2, y2) VALUES
                ('F2', 'A', 30, 30, 31, 31);
            DELETE FROM tavra_objects WHERE id = 'PT';
            UPDATE tavra_layers SET id = 'B2' WHERE id = 'B';
            UPDATE tavra_objects SET layer_id = 'B2' WHERE layer_id = 'B' AND id <> 'LN';
        )sql");
    }
    auto project = TProjectDatabase::Open(Path("fine.tavra"));
    // No entry left behind by the replaced or the deleted object.
    EXPECT_EQ(IndexState(*project), "9/9/0");
    const TMapScene scene = TMapScene::Load(*project, "M");
    // LN stays in a layer that no longer exists: it is on no map.
    EXPECT_EQ(Listed(scene, scene.ObjectsIn(QRectF(QPointF(5, 5), QPointF(40, 2100)))),
              "A: F1=box F2=box NEW=box;B2: BACK=box BIG=box;C: LATE=box");
    EXPECT_EQ(Listed(scene, scene.ObjectsIn(QRectF(QPointF(1000, 2000), QPointF(1001, 2001)))),
              "B2: BIG=box");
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
        const auto object = scene.ObjectAt(click.At, 0.5);
        EXPECT_EQ(object ? object->Id : "", click.Expected)
            << "at " << click.At.x() << " " << click.At.y();
    }
}

TEST_F(MapSceneTest, ADeletedObjectIsNeitherFoundNorHit) {
    TMapScene scene = TMapScene::Load(*project_, "M1");
    ASSERT_TRUE(scene.Find("A").has_value());
    EXPECT_TRUE(project_->DeleteMapObject("A"));
    scene.Refresh();
    EXPECT_FALSE(scene.Find("A").has_value());
    EXPECT_EQ(scene.ObjectAt({5, 5}, 0.5)->Id, "U");
}

}  // namespace
}  // namespace tavra

namespace tavra {
namespace {

// A project on a server has no R*Tree: its map offers every object to the walk instead, and
// shows the same map as the same city in a file. Needs the test server (TS_PG_URI).
class ServerMapScene : public test::TGuiTest {};

TEST_F(ServerMapScene, AServerProjectsMapShowsWhatItsFileShows) {
    if (test::TestServerBase().empty()) GTEST_SKIP() << test::kNoTestServer;
    const test::TServerDatabase database(test::TestServerBase(), "tavra_map_");
    const std::string& uri = database.Uri();
    WriteDemoProject(Path("city.tavra"), 120);
    WriteDemoProject(uri, 120);
    {
        auto file = TProjectDatabase::Open(Path("city.tavra"));
        auto server = TProjectDatabase::Open(uri);
        for (const char* map : {"CITY", "UTILITIES"}) {
            const TMapScene a = TMapScene::Load(*file, map);
            const TMapScene b = TMapScene::Load(*server, map);
            ASSERT_TRUE(b.Extent().has_value()) << map;
            EXPECT_EQ(a.Extent(), b.Extent()) << map;
            const auto ids = [](const TMapScene& scene) {
                std::vector<std::string> listed;
                for (const auto& object : scene.ObjectsIn(*scene.Extent()))
                    listed.push_back(scene.Layers()[object.Layer].Id + ":" + object.Id + "=" +
                                     KindName(object.Shape));
                std::sort(listed.begin(), listed.end());
                return listed;
            };
            EXPECT_FALSE(ids(b).empty()) << map;
            EXPECT_EQ(ids(a), ids(b)) << map;
        }
    }
}

// What a server's walk offers a visitor that names its window.
class TCountingVisitor final : public TSpatialVisitor {
public:
    explicit TCountingVisitor(TWindow window) : window_(window) {}

    TAnswer Node(const TIndexBox&, int, std::int64_t, std::int64_t) override {
        ++nodes;
        return TAnswer::Descend;
    }
    TAnswer Object(const TIndexBox& box, std::int64_t layerKey, std::int64_t) override {
        ++objects;
        if (layerKey != *window_.Layer) ++wrongLayer;
        smallest = std::min(smallest, std::max(box.X2 - box.X1, box.Y2 - box.Y1));
        return TAnswer::Take;
    }
    std::optional<TWindow> Window() const override { return window_; }
    void Cell(const TIndexBox& box, std::int64_t layerKey, std::int64_t count) override {
        counted += count;
        if (layerKey != *window_.Layer) ++wrongLayer;
        widestCell = std::max(widestCell, std::max(box.X2 - box.X1, box.Y2 - box.Y1));
    }

    TWindow window_;
    int nodes = 0, objects = 0, wrongLayer = 0;
    std::int64_t counted = 0;
    double smallest = 1e300, widestCell = 0;
};

// A server's map reads only the objects of the layer whose boxes meet the window: the large
// ones one by one (with shapes only when large enough to be drawn with them), the small ones
// as counts per cell; drawn close up it is the file's picture.
TEST_F(ServerMapScene, AServerReadsOnlyTheWindowCountingSmallObjectsInCells) {
    if (test::TestServerBase().empty()) GTEST_SKIP() << test::kNoTestServer;
    const test::TServerDatabase database(test::TestServerBase(), "tavra_map_");
    WriteDemoProject(Path("city.tavra"), 400);
    WriteDemoProject(database.Uri(), 400);
    auto file = TProjectDatabase::Open(Path("city.tavra"));
    auto server = TProjectDatabase::Open(database.Uri());
    const TMapScene scene = TMapScene::Load(*server, "CITY");
    const auto layer = [&](const char* id) {
        return *std::find_if(scene.Layers().begin(), scene.Layers().end(),
                             [&](const auto& l) { return l.Id == id; });
    };
    const QRectF all = *scene.Extent();
    const double width = std::sqrt(layer("BUILDINGS").TypicalArea);

    // The south-west quarter; buildings have no shapes, roads all have theirs.
    const QRectF quarter(all.topLeft(), all.size() / 2);
    struct TCase {
        const char* layer;
        double cell, shape;
    };
    for (const TCase c : {TCase{"BUILDINGS", 0, 0}, TCase{"BUILDINGS", width * 0.9, width},
                          TCase{"BUILDINGS", width * 3, width * 2}, TCase{"ROADS", 0, 0},
                          TCase{"ROADS", 0, all.width() / 3}}) {
        const std::string label = std::string(c.layer) + " " + std::to_string(c.cell);
        TSpatialVisitor::TWindow window;
        window.Box = {quarter.left(), quarter.right(), quarter.top(), quarter.bottom()};
        window.Layer = layer(c.layer).Key;
        window.CellSize = c.cell;
        window.ShapeSize = c.shape;
        TCountingVisitor visitor(window);
        int shapes = 0, wrongShape = 0;
        WalkSpatialIndex(server->Connection(), visitor, [&](const TDbStatement& row) {
            const bool large = std::max(row.Float(4) - row.Float(2), row.Float(5) - row.Float(3)) >=
                               c.shape;
            shapes += !row.IsNull(6);
            wrongShape += !row.IsNull(6) && !large;
        });
        auto meets = file->Connection().Prepare(
            "SELECT count(*), (SELECT count(*) FROM tavra_objects WHERE layer_id = ?1), "
            "count(shape) FILTER (WHERE max(x2 - x1, y2 - y1) >= ?6) FROM tavra_objects "
            "WHERE layer_id = ?1 AND x1 <= ?2 AND x2 >= ?3 AND y1 <= ?4 AND y2 >= ?5");
        meets.Bind(1, std::string_view(c.layer)).Bind(2, quarter.right()).Bind(3, quarter.left());
        meets.Bind(4, quarter.bottom()).Bind(5, quarter.top()).Bind(6, c.shape);
        ASSERT_TRUE(meets.Step());
        ASSERT_GT(meets.Int(0), 0) << label;
        if (std::string_view(c.layer) == "BUILDINGS") {
            ASSERT_LT(meets.Int(0), meets.Int(1) / 2);
        }
        EXPECT_EQ(visitor.objects + visitor.counted, meets.Int(0)) << label;
        EXPECT_EQ(shapes, c.cell > 0 ? shapes : meets.Int(2)) << label;
        EXPECT_EQ(visitor.nodes, 0);
        EXPECT_EQ(visitor.wrongLayer, 0) << label;
        EXPECT_EQ(wrongShape, 0) << label;
        if (c.cell > 0) {
            EXPECT_GE(visitor.smallest, c.cell) << label;
            EXPECT_LE(visitor.widestCell, 2 * c.cell) << label;
        }
        if (c.cell > width * 2) {
            EXPECT_GT(visitor.counted, 0) << label;
        }
    }

    // Close up every building is drawn from its shape, as from the file; from afar the server
    // sends cells.
    const TMapScene fileScene = TMapScene::Load(*file, "CITY");
    QImage first(400, 300, QImage::Format_RGB32), second(400, 300, QImage::Format_RGB32);
    TMapRenderer one, two;
    const QPointF corner(all.left() + all.width() / 3, all.top() + all.height() / 3);
    const double close = 40 / width;
    one.Render(fileScene, first, corner, close);
    two.Render(scene, second, corner, close);
    EXPECT_GT(two.Stats().Shapes, 0);
    EXPECT_EQ(one.Stats().Shapes, two.Stats().Shapes);
    EXPECT_EQ(first, second);
    const double far = 400 / all.width() / 4;
    two.Render(scene, second, all.bottomLeft(), far);
    EXPECT_GT(two.Stats().Aggregated, 0);
    EXPECT_LT(two.Stats().Shapes + two.Stats().Boxes, 400);
}

}  // namespace
}  // namespace tavra
