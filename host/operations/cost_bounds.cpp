#include "host/operations/cost_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/operations/coordinate_bounds.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

namespace {

/// A figure of pixels as a whole number, however large a transform made it.
std::string whole(double value) {
  return value < 1e15 ? std::to_string(static_cast<long long>(value)) : "more than 10^15";
}

[[noreturn]] void refuseCost(std::string_view what, const std::string& figure, long long cap) {
  throw CallRefused(std::string(what) + ": " + figure + " (the limit is " + std::to_string(cap) + ")");
}

}  // namespace

void checkRegionShape(const QRect& rect, int type, std::string_view what) {
  // A rectangle is one rectangle whatever its size; an ellipse is a polygon
  // of points along its outline, and a rectangle or two per scan line.
  if (type != QRegion::Ellipse || rect.isEmpty()) return;  // Qt makes an empty region of an empty one
  const long long side = std::max<long long>(rect.width(), rect.height());
  if (side > kMaxRegionLines) [[unlikely]]
    refuseCost(what, "an ellipse of " + std::to_string(side) + " pixels a side", kMaxRegionLines);
  // The outline runs to one past the rectangle's right and bottom edges, and
  // its points are rounded to int: at the int range's end they wrapped to
  // its other end, and the region was made over every scan line between.
  if (rect.right() == std::numeric_limits<int>::max() || rect.bottom() == std::numeric_limits<int>::max()) [[unlikely]]
    throw CallRefused(std::string(what) + ": an ellipse reaching the end of the int range");
}

namespace {

/// A polygon region of `points` points over `lines` scan lines: Qt adds the
/// rectangles of each band of scan lines to those made so far, so its work
/// grows with the edges times the square of the lines.
void checkPolygonRegionWork(long long points, double lines, std::string_view what) {
  if (points > kMaxClippedPoints) [[unlikely]]
    refuseCost(what, "a polygon of " + std::to_string(points) + " points", kMaxClippedPoints);
  const double work = static_cast<double>(points) * lines * lines;
  if (!(work <= static_cast<double>(kMaxRegionWork))) [[unlikely]]
    refuseCost(what, "a polygon of " + std::to_string(points) + " points over " + whole(lines) +
                         " lines (points times lines squared)",
               kMaxRegionWork);
}

}  // namespace

void checkRegionPolygon(const QPolygon& polygon, std::string_view what) {
  // Its height in 64 bits: the points may be as far apart as int allows.
  long long top = 0, bottom = 0;
  for (int i = 0; i < polygon.size(); ++i) {
    const long long y = polygon.at(i).y();
    top = i == 0 ? y : std::min(top, y);
    bottom = i == 0 ? y : std::max(bottom, y);
  }
  checkPolygonRegionWork(polygon.size(), static_cast<double>(bottom - top), what);
}

void checkMappedRegion(const QRegion& region, const QTransform& transform, std::string_view what) {
  if (region.isEmpty() || transform.type() == QTransform::TxNone) return;
  // Qt rounds the mapped coordinates to int, whatever they are. The bounds
  // go to floating point by their corners: a region may span more than an
  // int's range, which QRectF(QRect) would take as a width that overflows.
  const QRect bounds = region.boundingRect();
  const QRectF mapped = transform.mapRect(QRectF(QPointF(bounds.left(), bounds.top()),
                                                 QPointF(bounds.right() + 1.0, bounds.bottom() + 1.0)));
  const double reach = std::max({std::fabs(mapped.left()), std::fabs(mapped.right()), std::fabs(mapped.top()),
                                 std::fabs(mapped.bottom())});
  if (!(reach <= static_cast<double>(kMaxMappedRegionReach))) [[unlikely]]
    refuseCost(what, "a region mapped to " + whole(reach) + " pixels from the origin", kMaxMappedRegionReach);
  switch (transform.type()) {
    case QTransform::TxTranslate:
      return;  // the rectangles moved, one by one
    case QTransform::TxScale:
      // Mirrored rectangles are added one by one to the result, each
      // addition walking what was added before.
      if ((transform.m11() < 0 || transform.m22() < 0) && region.rectCount() > kMaxMirroredRegionRects) [[unlikely]]
        refuseCost(what, "a mirrored region of " + std::to_string(region.rectCount()) + " rectangles",
                   kMaxMirroredRegionRects);
      return;
    default:
      // Rotated, sheared or projected, the region's outline (up to four
      // points a rectangle) becomes a polygon region.
      checkPolygonRegionWork(4LL * region.rectCount(), mapped.height(), what);
  }
}

namespace {

/// A region's bands (rows of rectangles with one top and bottom) and the
/// most rectangles one band holds; Qt keeps a region's rectangles band by band.
struct Bands {
  long long count = 0;
  long long widest = 0;
};

Bands bandsOf(const QRegion& region) {
  Bands bands;
  long long inBand = 0;
  int top = 0;
  for (const QRect& rect : region) {
    if (bands.count == 0 || rect.top() != top) {
      ++bands.count;
      top = rect.top();
      inBand = 0;
    }
    bands.widest = std::max(bands.widest, ++inBand);
  }
  return bands;
}

}  // namespace

void checkRegionBitmap(const QSize& size, std::string_view what) {
  const long long pixels = static_cast<long long>(size.width()) * size.height();
  if (pixels > kMaxRegionBitmapPixels) [[unlikely]]
    refuseCost(what, "a bitmap of " + std::to_string(pixels) + " pixels", kMaxRegionBitmapPixels);
}

void checkRegionOperands(const QRegion& self, const QRegion& other, std::string_view what) {
  const long long rects = static_cast<long long>(self.rectCount()) + other.rectCount();
  if (rects > kMaxRegionRects) [[unlikely]]
    refuseCost(what, "regions of " + std::to_string(rects) + " rectangles", kMaxRegionRects);
  // Each band of the result lies within a band of either region and holds
  // at most the rectangles of one band of each: crossing bands multiply.
  const Bands mine = bandsOf(self);
  const Bands theirs = bandsOf(other);
  const long long result = (mine.count + theirs.count) * (mine.widest + theirs.widest);
  if (result > kMaxRegionResult) [[unlikely]]
    refuseCost(what, "a result of up to " + std::to_string(result) + " rectangles", kMaxRegionResult);
}

namespace {

struct Edge {
  QPointF from, to;
};

/// Which side of the line through `a` and `b` the point `c` lies on.
int side(const QPointF& a, const QPointF& b, const QPointF& c) {
  const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
  return (cross > 0) - (cross < 0);
}

bool cross(const Edge& e, const Edge& f) {
  return side(e.from, e.to, f.from) * side(e.from, e.to, f.to) < 0 &&
         side(f.from, f.to, e.from) * side(f.from, f.to, e.to) < 0;
}

template <typename Polygon>
void addEdges(const Polygon& polygon, std::vector<Edge>& edges) {
  for (int i = 0; i < polygon.size(); ++i)
    edges.push_back({QPointF(polygon.at(i)), QPointF(polygon.at((i + 1) % polygon.size()))});
}

/// The crossings among the edges of both polygons (each closed), counted up
/// to just past `cap`.
template <typename Polygon>
long long crossings(const Polygon& self, const Polygon& other, long long cap) {
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(self.size() + other.size()));
  addEdges(self, edges);
  addEdges(other, edges);
  long long count = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      if (cross(edges[i], edges[j]) && ++count > cap) return count;
    }
  }
  return count;
}

template <typename Polygon>
void checkClipped(const Polygon& self, const Polygon& other, std::string_view what) {
  const long long points = static_cast<long long>(self.size()) + other.size();
  if (points > kMaxClippedPoints) [[unlikely]]
    refuseCost(what, "polygons of " + std::to_string(points) + " points", kMaxClippedPoints);
  // Qt splits the edges at every crossing and walks the graph they make, at
  // a cost growing faster than the crossings; counting them costs at most a
  // few million steps at the cap on points.
  if (crossings(self, other, kMaxPolygonCrossings) > kMaxPolygonCrossings) [[unlikely]]
    refuseCost(what, "polygons whose edges cross more often", kMaxPolygonCrossings);
}

}  // namespace

void checkClippedPolygons(const QPolygon& self, const QPolygon& other, std::string_view what) {
  checkClipped(self, other, what);
}

void checkClippedPolygons(const QPolygonF& self, const QPolygonF& other, std::string_view what) {
  // Clipped in floating point: past the bound the crossings are NaN.
  checkPathCoordinates(self, "the receiver");
  checkPathCoordinates(other, what);
  checkClipped(self, other, what);
}

void checkResultPixels(long long width, long long height, std::string_view what) {
  if (width > 0 && height > 0 && width * height > kMaxResultPixels) [[unlikely]]
    refuseCost(what, "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels",
               kMaxResultPixels);
}

void checkTransformedSize(const QSize& size, const QTransform& transform, std::string_view what) {
  // The size Qt gives the result: the source's rectangle mapped, in floating
  // point, so that huge factors do not wrap.
  const QRectF mapped = QImage::trueMatrix(transform, size.width(), size.height())
                            .mapRect(QRectF(0, 0, size.width(), size.height()));
  const double pixels = mapped.width() * mapped.height();
  if (!(pixels <= static_cast<double>(kMaxResultPixels))) [[unlikely]]
    refuseCost(what, "a transformed image of " + whole(mapped.width()) + " x " + whole(mapped.height()) + " pixels",
               kMaxResultPixels);
}

void checkScaledSize(const QSize& size, const QSize& asked, int aspectMode, std::string_view what) {
  // Keeping the aspect ratio by expanding may exceed the size asked in one
  // direction by as much as the source's ratio.
  const QSize scaled = size.scaled(asked, static_cast<Qt::AspectRatioMode>(aspectMode));
  checkResultPixels(scaled.width(), scaled.height(), what);
}

void checkScaledToSide(const QSize& size, long long side, bool toWidth, std::string_view what) {
  const long long along = toWidth ? size.width() : size.height();
  const long long across = toWidth ? size.height() : size.width();
  if (along <= 0 || side <= 0) return;
  const long long other = across * side / along;
  checkResultPixels(side, other, what);
}

void checkTransformedSize(const QSize& size, const QMatrix& matrix, std::string_view what) {
  checkTransformedSize(size, QTransform(matrix), what);
}

void checkMaskSize(const QSize& size, std::string_view what) {
  const long long pixels = static_cast<long long>(size.width()) * size.height();
  if (pixels > kMaxMaskPixels) [[unlikely]]
    refuseCost(what, "a mask of " + std::to_string(pixels) + " pixels", kMaxMaskPixels);
}

void checkShownItems(const QStringList& items, std::string_view what) {
  for (int i = 0; i < items.size(); ++i) {
    if (items.at(i).size() > kMaxShownItemText) [[unlikely]]
      refuseCost(std::string(what) + " " + std::to_string(i),
                 "an item of " + std::to_string(items.at(i).size()) + " characters", kMaxShownItemText);
  }
}

void checkMeasuredText(const QString& text, std::string_view what) {
  if (text.size() > kMaxMeasuredText) [[unlikely]]
    refuseCost(what, "a text of " + std::to_string(text.size()) + " characters", kMaxMeasuredText);
}

void checkFilledSubpaths(const QPainterPath& path, std::string_view what) {
  long long subpaths = 0;
  for (int i = 0; i < path.elementCount(); ++i) {
    if (path.elementAt(i).isMoveTo()) ++subpaths;
  }
  if (subpaths > kMaxFilledSubpaths) [[unlikely]]
    refuseCost(what, "a path of " + std::to_string(subpaths) + " subpaths", kMaxFilledSubpaths);
}

}  // namespace vorn::uihost
