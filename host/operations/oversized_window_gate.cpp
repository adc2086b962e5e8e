#include "host/operations/oversized_window_gate.h"

#include <QCoreApplication>
#include <QEvent>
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

/// The size Qt keeps for a widget of geometry `rect`: the corners'
/// difference taken modulo 2^32, as Qt's own arithmetic takes it, so that a
/// window placed at the end of the int range, whose far corner wrapped, is
/// measured without overflowing.
QSize storedSize(const QRect& rect) {
  const auto side = [](int first, int last) {
    return static_cast<int>(static_cast<unsigned>(last) - static_cast<unsigned>(first) + 1u);
  };
  return {side(rect.left(), rect.right()), side(rect.top(), rect.bottom())};
}

/// The device size of the window that `watched` paints, when it is a window
/// (a top-level widget, or a QWindow); an invalid size otherwise.
QSize paintedWindowSize(QObject* watched, QEvent::Type type) {
  if (!watched->isWidgetType()) {
    if (!watched->isWindowType()) return {};
    auto* window = static_cast<QWindow*>(watched);
    return storedSize(window->geometry()) * window->devicePixelRatio();
  }
  if (type != QEvent::UpdateRequest) return {};
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow()) return {};
  return storedSize(widget->geometry()) * widget->devicePixelRatioF();
}

}  // namespace

bool OversizedWindowGate::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::UpdateRequest && type != QEvent::Expose) [[likely]]
    return false;
  const QSize size = paintedWindowSize(watched, type);
  if (!size.isValid() || isPaintableWindowSize(size)) {
    if (!reported_.empty()) {
      reported_.erase(std::remove_if(reported_.begin(), reported_.end(),
                                     [watched](const QPointer<QObject>& w) { return w.isNull() || w == watched; }),
                      reported_.end());
    }
    return false;
  }
  // A top-level widget and its QWindow are one window, reported once.
  QObject* window = watched;
  if (watched->isWidgetType()) {
    if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) window = handle;
  }
  reportOnce(window, size);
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
