#include "remote/signal_operations.h"

#include <utility>

#include "remote/callable.h"
#include "remote/callback_registry.h"
#include "remote/toolkit_call.h"

namespace vorn {
namespace {

constexpr std::string_view kCallbackMarker = "___REMOTE_CALLBACK___";

// The registered callable: the handler, with an abandoned flow stopped here so
// that runCallback never sees the exception and still answers the host.
Callable signalCallable(SignalHandler handler) {
  return makeCallable([handler = std::move(handler)](bool checked) {
    try {
      handler(checked);
    } catch (const OperationAbandoned&) {
      // Already reported by the operation that gave up.
    }
  });
}

void connectSignal(const ObjectProxy& receiver, std::string_view operation, SignalHandler handler) {
  callHostAndRegister(methodCall(receiver, operation, {kCallbackMarker}), signalCallable(std::move(handler)));
}

}  // namespace

void connectClicked(Proxy<qt::QAbstractButton> button, SignalHandler handler) {
  connectSignal(button.object(), "ConnectClicked", std::move(handler));
}

void connectTriggered(Proxy<qt::QAction> action, SignalHandler handler) {
  connectSignal(action.object(), "ConnectTriggered", std::move(handler));
}

}  // namespace vorn
