/*
 * Keeps callables in one process-wide table, by handle and then by callback key, behind a single
 * mutex. callHostAndRegister takes both parts of the address from a Connect message and stores the
 * callable before the message goes to the host.
 */
#include "remote/callback_registry.h"

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

#include "remote/call_host.h"
#include "remote/console.h"
#include "remote/wire.h"

namespace vorn {
namespace {

using KeyTable = std::map<std::string, std::shared_ptr<const Callable>, std::less<>>;

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, KeyTable> byHandle;
};

// Never destroyed: detached callback threads may still look up entries while
// the process ends.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// The handle at position 1 of a Connect message: an integer of any width, or
// a number as the JSON reader would give it.
std::optional<std::uint64_t> handleOf(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::optional<std::uint64_t> {
        using T = std::decay_t<decltype(v)>;
        // A double goes through handleFromNumber, which may refuse it. bool is an integral type in
        // C++, so it is excluded by name; otherwise true would be taken as handle 1.
        if constexpr (std::is_same_v<T, double>) {
          return handleFromNumber(v);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          return static_cast<std::uint64_t>(v);
        } else {
          return std::nullopt;
        }
      },
      value.data);
}

}  // namespace

void registerCallable(std::uint64_t handle, std::string_view key, Callable callable) {
  auto entry = std::make_shared<const Callable>(std::move(callable));
  std::lock_guard<std::mutex> lock(registry().mutex);
  KeyTable& keys = registry().byHandle[handle];
  auto found = keys.find(key);
  if (found != keys.end()) {
    found->second = std::move(entry);
  } else {
    keys.emplace(std::string(key), std::move(entry));
  }
}

std::shared_ptr<const Callable> findCallable(std::uint64_t handle, std::string_view key) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  // find is used instead of operator[], so that looking up an unknown handle does not leave an
  // empty table behind.
  auto keys = registry().byHandle.find(handle);
  if (keys == registry().byHandle.end()) return nullptr;
  auto found = keys->second.find(key);
  if (found == keys->second.end()) return nullptr;
  return found->second;
}

// With the marker "a:b:c" the key is "b", with "a:" it is empty, and with "a" it is the operation
// name.
std::string callbackKey(std::string_view operation, std::string_view marker) {
  const std::size_t first = marker.find(':');
  if (first == std::string_view::npos) return std::string(operation);
  std::string_view rest = marker.substr(first + 1);
  return std::string(rest.substr(0, rest.find(':')));
}

Value callHostAndRegister(Array message, Callable callable) {
  std::optional<std::uint64_t> handle;
  const std::string* operation = nullptr;
  const std::string* marker = nullptr;
  if (message.size() >= 5) {
    handle = handleOf(message[1]);
    operation = message[3].as<std::string>();
    marker = message[4].as<std::string>();
  }
  if (handle && operation != nullptr && marker != nullptr) {
    // This must come before the send, because the host may ask for the callback while callHost is
    // still waiting. operation and marker also point into message, which is moved away below.
    registerCallable(*handle, callbackKey(*operation, *marker), std::move(callable));
  } else {
    printErr("callable not registered: the Connect message lacks a handle, an operation or a marker");
  }
  return callHost(std::move(message));
}

}  // namespace vorn
