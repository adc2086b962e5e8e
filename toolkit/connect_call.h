// The call that connects a host signal to a program-side callable.
#pragma once

#include "callbacks/callable.h"
#include "vorn/value.h"

namespace vorn {

/// Registers `callable` under the Connect message's handle (element 1: an
/// integer, or a number read by handleFromNumber) and callbackKey(element 3,
/// element 4), then sends the message with callHost and gives its decoded
/// answer. Registering first means that a callback nested in the Connect
/// call's own answer already finds it. A message without those elements
/// registers nothing, says so in one line on standard error, and is sent all
/// the same. Any thread.
Value callHostAndRegister(Array message, Callable callable);

}  // namespace vorn
