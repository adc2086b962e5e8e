#include "vorn/signal_operations.h"

#include <utility>

#include "callbacks/callable.h"
#include "protocol/protocol_constants.h"
#include "toolkit/connect_call.h"
#include "toolkit/toolkit_call.h"

namespace vorn {
namespace {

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
  callHostAndRegister(methodCall(receiver, operation, {std::string(protocol::kCallbackMarker)}), signalCallable(std::move(handler)));
}

}  // namespace

void connectClicked(Proxy<qt::QAbstractButton> button, SignalHandler handler) {
  connectSignal(button.object(), "ConnectClicked", std::move(handler));
}

void connectTriggered(Proxy<qt::QAction> action, SignalHandler handler) {
  connectSignal(action.object(), "ConnectTriggered", std::move(handler));
}

}  // namespace vorn
