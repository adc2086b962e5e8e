#include "host/operations/coordinate_bounds.h"

#include <QGraphicsScene>
#include <cmath>
#include <sstream>
#include <string>

#include "host/operations/cost_bounds.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

bool isSceneRectangle(const QRectF& rect) {
  const auto within = [](double value) { return std::isfinite(value) && std::fabs(value) <= kMaxPathCoordinate; };
  return within(rect.left()) && within(rect.right()) && within(rect.top()) && within(rect.bottom());
}

namespace {

/// False for NaN as well as for anything past the bound.
bool withinBound(double value) { return std::fabs(value) <= kMaxPathCoordinate; }

[[noreturn]] void refuseCoordinate(std::string_view what, std::string_view element, int index, double x, double y) {
  std::ostringstream line;
  line << what << ": " << element << " " << index << " is at (" << x << ", " << y
       << "); the operation takes coordinates within " << kMaxPathCoordinate << " either way";
  throw CallRefused(line.str());
}

}  // namespace

void checkPathCoordinates(const QPainterPath& path, std::string_view what) {
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    if (!withinBound(element.x) || !withinBound(element.y)) [[unlikely]]
      refuseCoordinate(what, "element", i, element.x, element.y);
  }
}

void checkPathCoordinates(const QPolygonF& polygon, std::string_view what) {
  for (int i = 0; i < polygon.size(); ++i) {
    const QPointF& point = polygon.at(i);
    if (!withinBound(point.x()) || !withinBound(point.y())) [[unlikely]]
      refuseCoordinate(what, "point", i, point.x(), point.y());
  }
}

void checkClippedPaths(const QPainterPath& self, const QPainterPath& other, std::string_view what) {
  checkPathCoordinates(self, "the receiver");
  checkPathCoordinates(other, what);
  // Qt clips the paths as the polygons their curves flatten to, as it clips
  // polygons, and at the same cost: 65535 points at one place, clipped
  // against themselves, took the host past any answer.
  checkClippedPolygons(self.toFillPolygon(), other.toFillPolygon(), what);
}

void checkCollidingShapes(const QGraphicsItem& item) {
  checkPathCoordinates(item.shape(), "the receiver's shape");
  if (item.scene() == nullptr) return;
  for (const QGraphicsItem* other : item.scene()->items()) {
    if (other != &item) checkPathCoordinates(other->shape(), "the shape of an item of its scene");
  }
}

}  // namespace vorn::uihost
