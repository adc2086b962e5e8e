// Conversions between client values and their wire form.
#include "protocol/wire.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "protocol/proxy_registry.h"
#include "protocol/value_variant.h"

namespace vorn {
namespace {

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Both keys fit in the short-string buffer, so making them costs no allocation.
constexpr const char* kClassNameKey = "___className";
constexpr const char* kPointerKey = "___pointer";
constexpr const char* kAnswerKey = "___answer";

// The handle a "___pointer" member stands for, when it is a number. The
// reader gives doubles; the integer kinds are accepted too so that a value
// that went through toWire converts back unchanged.
std::optional<std::uint64_t> pointerHandle(const Value& pointer) {
  return std::visit(
      [](const auto& v) -> std::optional<std::uint64_t> {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
          return handleFromNumber(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, Enum>) {
          return static_cast<std::uint64_t>(v.value);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          if constexpr (std::is_signed_v<T>) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
          } else {
            return static_cast<std::uint64_t>(v);
          }
        } else {
          return std::nullopt;
        }
      },
      variantOf(pointer));
}

// The proxy an ObjectReference stands for; nothing when the object is not
// one (a member missing, an unregistered or non-text class name, a pointer
// that is not a number).
std::optional<ObjectProxy> referencedProxy(const Object& object) {
  const auto className = object.find(kClassNameKey);
  if (className == object.end()) return std::nullopt;
  const auto pointer = object.find(kPointerKey);
  if (pointer == object.end()) return std::nullopt;
  const std::string* name = className->second.as<std::string>();
  if (name == nullptr) return std::nullopt;
  const ProxyKind* kind = findProxyKind(*name);
  if (kind == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> handle = pointerHandle(pointer->second);
  if (!handle) return std::nullopt;
  return kind->makeProxy(*handle);
}

}  // namespace

Value& toWire(Value& value, const PendingHandle::Source* batch) {
  if (ObjectProxy* proxy = value.as<ObjectProxy>()) {
    if (proxy->isNull()) {
      variantOf(value) = std::monostate{};
    } else if (const std::ptrdiff_t position = proxy->pending() ? proxy->pending()->positionIn(batch) : -1;
               position >= 0) {
      Object reference;
      reference.emplace(kAnswerKey, static_cast<std::uint64_t>(position));
      variantOf(value) = std::move(reference);
    } else {
      Object reference;
      reference.emplace(kClassNameKey, std::string(proxy->className()));
      reference.emplace(kPointerKey, proxy->handle());
      variantOf(value) = std::move(reference);
    }
  } else if (Object* object = value.as<Object>()) {
    for (auto& member : *object) toWire(member.second, batch);
  } else if (Array* array = value.as<Array>()) {
    for (Value& element : *array) toWire(element, batch);
  }
  return value;
}

Value& fromWire(Value& value) {
  if (Array* array = value.as<Array>()) {
    for (Value& element : *array) fromWire(element);
  } else if (Object* object = value.as<Object>()) {
    if (std::optional<ObjectProxy> proxy = referencedProxy(*object)) {
      variantOf(value) = *proxy;
    } else {
      for (auto& member : *object) fromWire(member.second);
    }
  }
  return value;
}

std::uint64_t handleFromNumber(double x) {
  // The comparisons are false for NaN, which falls through to 2^63.
  if (x >= -kTwoPow63 && x < kTwoPow63) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
  }
  if (x >= kTwoPow63 && x < kTwoPow64) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x - kTwoPow63)) | kTopBit;
  }
  return kTopBit;
}

std::optional<std::int64_t> integerResult(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::optional<std::int64_t> {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
          const double x = static_cast<double>(v);
          if (!(x >= -kTwoPow63 && x < kTwoPow63)) return std::nullopt;  // NaN too
          return static_cast<std::int64_t>(x);
        } else if constexpr (std::is_same_v<T, Enum>) {
          return v.value;
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          if constexpr (std::is_unsigned_v<T>) {
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
              return std::nullopt;
            }
          }
          return static_cast<std::int64_t>(v);
        } else {
          return std::nullopt;
        }
      },
      variantOf(value));
}

}  // namespace vorn
