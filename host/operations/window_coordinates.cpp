/*
 * Predicts, without moving anything, whether a scroll would carry a direct child widget past the
 * coordinate bound.
 */
#include "host/operations/window_coordinates.h"

#include <QWidget>

namespace vorn::uihost {

bool scrollsWithinWindowCoordinates(const QWidget& widget, int dx, int dy) {
  if (!isWindowCoordinate(dx) || !isWindowCoordinate(dy)) return false;
  for (const QObject* child : widget.children()) {
    if (!child->isWidgetType()) continue;
    const auto* childWidget = static_cast<const QWidget*>(child);
    if (childWidget->isWindow()) continue;  // Qt scrolls only the widget's own area
    const QPoint position = childWidget->pos();
    // The sum is taken in long long, so a position near int's limit plus dx cannot wrap back into
    // range.
    if (!isWindowCoordinate(static_cast<long long>(position.x()) + dx) ||
        !isWindowCoordinate(static_cast<long long>(position.y()) + dy)) {
      return false;
    }
  }
  return true;
}

}  // namespace vorn::uihost
