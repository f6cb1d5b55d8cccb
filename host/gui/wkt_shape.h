#pragma once
// The drawing shape of a map object, read from the well-known-text forms that a project may
// store: POINT(x y), LINESTRING(x y, ...) and POLYGON((x y, ...), ...). Coordinates are map
// units; y grows north.

#include <QPolygonF>
#include <optional>
#include <string_view>
#include <vector>

namespace tavra {

struct TWktShape {
    enum class TKind { Point, LineString, Polygon };

    TKind Kind = TKind::Point;
    // Point: one part of one point; LineString: one part; Polygon: the outer ring, then holes.
    std::vector<QPolygonF> Parts;
};

// Keywords in any letter case, blanks anywhere between tokens. None for text that is none of
// the three forms or is malformed (a point without two numbers, a line of fewer than two points,
// a ring of fewer than three), so that the caller can draw the bounding box instead.
std::optional<TWktShape> ParseWkt(std::string_view text);

}  // namespace tavra
