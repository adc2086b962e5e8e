// Checks on the coordinates of the painter paths and polygons that Qt
// computes with in floating point without bounding its own work:
// - set operations (united, intersected, subtracted, intersects, contains,
//   simplified) intersect every edge with every other: products of
//   coordinate differences that overflow to infinity give NaN crossings,
//   and the clipper then walks its graph of edges out of bounds;
// - measures along a path (length, percentAtLength, pointAtPercent, ...)
//   split each curve until its pieces are flat to a hundredth of a pixel,
//   and search lengths to that precision: on curves of 1e15 and more the
//   splits grow exponentially and the search never ends.
// A coordinate may come from any member that stores one (a rectangle, a
// curve, an element set in place) and from arithmetic on finite ones (a
// path translated twice by 1e308), so the check reads the operands
// themselves, right before the operation. Each throws CallRefused with one
// line naming the operand and the point; the checks that pass cost one
// comparison per coordinate. GUI thread only.
#pragma once

#include <QGraphicsItem>
#include <QPainterPath>
#include <QPolygonF>
#include <string_view>

namespace vorn::uihost {

/// The largest coordinate, either way, that those members take: the
/// clipper's products of differences stay below 1e19, a curve splits at
/// most 20 times to reach the measures' precision, and its lengths keep
/// that precision.
inline constexpr double kMaxPathCoordinate = 1e9;

/// True when every edge of `rect` is finite and within kMaxPathCoordinate:
/// a graphics view's int scroll ranges over it then stay inside int.
bool isSceneRectangle(const QRectF& rect);

/// Every element of `path` finite and within kMaxPathCoordinate.
void checkPathCoordinates(const QPainterPath& path, std::string_view what);
/// Every point of `polygon` finite and within kMaxPathCoordinate.
void checkPathCoordinates(const QPolygonF& polygon, std::string_view what);
/// Both operands of a set operation of painter paths: their coordinates,
/// and the polygons they flatten to, as checkClippedPolygons bounds them.
void checkClippedPaths(const QPainterPath& self, const QPainterPath& other, std::string_view what);
/// The shapes that a graphics item's collisions clip: its own and those of
/// the other items of its scene.
void checkCollidingShapes(const QGraphicsItem& item);

}  // namespace vorn::uihost
