#include "host/operations/oversized_window_gate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>

#include "host/routing/host_log.h"

namespace vorn::uihost {

bool isPaintableWindowSize(QSize size) {
  return size.width() <= kMaxWindowSide && size.height() <= kMaxWindowSide &&
         static_cast<long long>(std::max(size.width(), 0)) * std::max(size.height(), 0) <= kMaxWindowPixels;
}

OversizedWindowGate::OversizedWindowGate() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

OversizedWindowGate::~OversizedWindowGate() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

namespace {

/// The window whose backing store painting `watched` fills: its size in
/// device pixels and the object it is reported as.
struct PaintedWindow {
  QSize size;  ///< invalid when `watched` paints no window of its own
  QObject* window = nullptr;
};

/// The size of `geometry`, read as Qt means it. A widget or window moved
/// to near int's limit keeps its far edge wrapped past it, where
/// QRect::width() and height() overflow int; the sides, taken modulo 2^32,
/// are still the ones it was given.
QSize sizeOf(const QRect& geometry) {
  const auto side = [](int first, int last) {
    return static_cast<int>(static_cast<unsigned>(last) - static_cast<unsigned>(first) + 1U);
  };
  return {side(geometry.left(), geometry.right()), side(geometry.top(), geometry.bottom())};
}

/// The widget whose window `window` is, or null (a window of the program's).
const QWidget* widgetOfWindow(const QWindow* window) {
  for (const QWidget* widget : QApplication::allWidgets()) {
    if (widget->windowHandle() == window) return widget;
  }
  return nullptr;
}

PaintedWindow paintedWindow(const QWidget* widget) {
  const QWidget* top = widget->window();
  QObject* reported = top->windowHandle();
  return {sizeOf(top->geometry()) * top->devicePixelRatioF(), reported ? reported : const_cast<QWidget*>(top)};
}

/// The window that painting `watched` (a top-level widget, or a QWindow)
/// fills. A native child window (every widget's, once the application asks
/// for native windows) has no backing store of its own: exposing it paints
/// its top-level widget's, of the top level's size, and Qt exposes it as it
/// creates it, before it is a child of that window. Expose events are few,
/// so looking its widget up is cheap enough.
PaintedWindow paintedWindow(QObject* watched, QEvent::Type type) {
  if (!watched->isWidgetType()) {
    if (!watched->isWindowType()) return {};
    auto* window = static_cast<QWindow*>(watched);
    if (type == QEvent::Expose) {
      if (const QWidget* widget = widgetOfWindow(window)) return paintedWindow(widget);
    }
    while (QWindow* parent = window->parent()) window = parent;
    return {sizeOf(window->geometry()) * window->devicePixelRatio(), window};
  }
  if (type != QEvent::UpdateRequest) return {};
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow()) return {};
  return paintedWindow(widget);
}

}  // namespace

bool OversizedWindowGate::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::UpdateRequest && type != QEvent::Expose) [[likely]]
    return false;
  const PaintedWindow painted = paintedWindow(watched, type);
  if (!painted.size.isValid() || isPaintableWindowSize(painted.size)) {
    if (!reported_.empty()) {
      reported_.erase(std::remove_if(reported_.begin(), reported_.end(),
                                     [&painted](const QPointer<QObject>& w) {
                                       return w.isNull() || w == painted.window;
                                     }),
                      reported_.end());
    }
    return false;
  }
  // A top-level widget, its QWindow and its native children are one
  // window, reported once.
  reportOnce(painted.window, painted.size);
  return true;  // not painted: its backing store would be as large as the window
}

void OversizedWindowGate::reportOnce(QObject* window, QSize size) {
  for (const QPointer<QObject>& w : reported_) {
    if (w == window) return;
  }
  reported_.emplace_back(window);
  reportError(std::string("a window of ") + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
              " pixels is not painted (the limit is " + std::to_string(kMaxWindowSide) + " a side and " +
              std::to_string(kMaxWindowPixels) + " pixels)");
}

}  // namespace vorn::uihost
