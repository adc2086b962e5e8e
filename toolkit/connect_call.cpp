#include "toolkit/connect_call.h"

#include <optional>
#include <utility>
#include <variant>

#include "vorn/console.h"
#include "callbacks/callback_registry.h"
#include "protocol/protocol_constants.h"
#include "protocol/value_variant.h"
#include "protocol/wire.h"
#include "toolkit/toolkit_call.h"

namespace vorn {
namespace {

// The handle at position 1 of a Connect message: an integer of any width, or
// a number as the JSON reader would give it.
std::optional<std::uint64_t> handleOf(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::optional<std::uint64_t> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) {
          return handleFromNumber(v);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          return static_cast<std::uint64_t>(v);
        } else {
          return std::nullopt;
        }
      },
      variantOf(value));
}

}  // namespace

Value callHostAndRegister(Array message, Callable callable) {
  std::optional<std::uint64_t> handle;
  const std::string* operation = nullptr;
  const std::string* marker = nullptr;
  if (message.size() >= 5) {
    // A receiver made inside a batch: its handle is needed now, to register.
    if (const ObjectProxy* receiver = message[1].as<ObjectProxy>()) message[1] = Value(receiver->handle());
    handle = handleOf(message[1]);
    operation = message[3].as<std::string>();
    marker = message[4].as<std::string>();
  }
  if (handle && operation != nullptr && marker != nullptr) {
    registerCallable(*handle, protocol::callbackKey(*operation, *marker), std::move(callable));
  } else {
    printErr("callable not registered: the Connect message lacks a handle, an operation or a marker");
  }
  return callHost(std::move(message));
}

}  // namespace vorn
