// The CallbackRegistry: handle -> callback key -> callable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "remote/callable.h"
#include "remote/value.h"

namespace vorn {

/// Registers `callable` under (handle, key), replacing an earlier one.
/// Entries are never removed. Any thread; one lock around each access,
/// never held while a callable runs.
void registerCallable(std::uint64_t handle, std::string_view key, Callable callable);

/// The callable under (handle, key), or nullptr. The callable stays valid
/// while the caller holds the pointer, even if it is replaced meanwhile.
std::shared_ptr<const Callable> findCallable(std::uint64_t handle, std::string_view key);

/// The callback key for an operation name and its marker: the operation name
/// when the marker has no ":", else the text between its first ":" and the
/// next ":" (or its end).
std::string callbackKey(std::string_view operation, std::string_view marker);

/// Registers `callable` under the Connect message's handle (element 1: an
/// integer, or a number read by handleFromNumber) and callbackKey(element 3,
/// element 4), then sends the message with callHost and gives its decoded
/// answer. A message without those elements registers nothing, says so in one
/// line on standard error, and is sent all the same. Any thread.
Value callHostAndRegister(Array message, Callable callable);

}  // namespace vorn
