/*
 * Attaches handlers to buttons and actions by wrapping the proxy in its Qt-style class and moving
 * the handler into that class's connect method.
 */
#include "vorn/signal_operations.h"

#include <utility>

#include "vorn/qt/QAbstractButton.h"
#include "vorn/qt/QAction.h"

namespace vorn {

void connectClicked(Proxy<qt::QAbstractButton> button, SignalHandler handler) {
  QAbstractButton(button.object()).connectClicked(std::move(handler));
}

void connectTriggered(Proxy<qt::QAction> action, SignalHandler handler) {
  QAction(action.object()).connectTriggered(std::move(handler));
}

}  // namespace vorn
