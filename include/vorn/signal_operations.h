// Connect operations: run a program-side handler on every emission of a host
// signal. Any thread. The handler is registered under the receiver's handle
// before the message goes out, so a callback nested in the Connect call's own
// answer already finds it. Answer rule none.
#pragma once

#include "vorn/proxy_classes.h"
#include "vorn/std_function.h"

namespace vorn {

/// A handler of a clicked(bool) or triggered(bool) signal; it gets the signal's
/// checked argument. It runs on the thread that delivers the callback: for what
/// the user does, one handler at a time in the order of the signals (several
/// at once with HostSettings::concurrentHandlers); nested, on the thread that
/// waits in the call that caused the signal. It must keep alive whatever it
/// captures. If a toolkit
/// operation inside it throws OperationAbandoned, the rest of that run is
/// skipped (the reason was printed) and the callback is answered as usual.
using SignalHandler = std::function<void(bool checked)>;

/// "ConnectClicked" with the marker "___REMOTE_CALLBACK___".
void connectClicked(Proxy<qt::QAbstractButton> button, SignalHandler handler);
/// "ConnectTriggered" with the marker "___REMOTE_CALLBACK___".
void connectTriggered(Proxy<qt::QAction> action, SignalHandler handler);

}  // namespace vorn
