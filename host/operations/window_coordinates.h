// Bounds on the positions and sizes that the program gives widgets, windows,
// layouts, popups and tool tips. Qt adds them up in int without checking:
// a rectangle's right edge is x + width - 1, a dialog is centred over its
// parent's window (the parent's position plus half its width, less half the
// dialog's), a child's place on the screen is the sum of its parents'
// positions. Near int's limits those sums wrap: a colour dialog opened over
// a menu moved to x = -2^31 was placed at x = 2^31 - 292, its width read
// back negative, and its layout squeezed the colour field to nothing, which
// Qt then drew through null. Qt bounds a widget's size by QWIDGETSIZE_MAX
// (2^24 - 1) where it bounds it at all; the host bounds every coordinate
// the program gives by the same, so that the sums stay far inside int. No
// screen is that large. GUI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vorn::uihost {

/// The largest position or size, either way, that a widget or window takes
/// from the program: Qt's own bound on a widget's size.
inline constexpr long long kMaxWindowCoordinate = (1LL << 24) - 1;

/// True when every coordinate is within kMaxWindowCoordinate either way.
inline bool isWindowCoordinate(long long value) {
  return value >= -kMaxWindowCoordinate && value <= kMaxWindowCoordinate;
}
inline bool isWindowCoordinate(const QPoint& point) {
  return isWindowCoordinate(point.x()) && isWindowCoordinate(point.y());
}
inline bool isWindowCoordinate(const QSize& size) {
  return isWindowCoordinate(size.width()) && isWindowCoordinate(size.height());
}
/// A rectangle's corner and size (its right edge may already have wrapped).
inline bool isWindowCoordinate(const QRect& rect) {
  return isWindowCoordinate(rect.topLeft()) && isWindowCoordinate(rect.size());
}
/// Several coordinates, points, sizes or rectangles at once.
template <class First, class... Rest>
  requires(sizeof...(Rest) > 0)
bool isWindowCoordinate(const First& first, const Rest&... rest) {
  return isWindowCoordinate(first) && (isWindowCoordinate(rest) && ...);
}

/// True when scrolling `widget` by (dx, dy), which moves each of its child
/// widgets by as much, keeps them all within the bound: scrolled again and
/// again, children drift by the sum of the scrolls.
bool scrollsWithinWindowCoordinates(const QWidget& widget, int dx, int dy);

}  // namespace vorn::uihost
