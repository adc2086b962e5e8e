// The client value model: every value that a call message, an answer or a
// callback argument can hold on the program's side.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vorn/proxy.h"

namespace vorn {

struct Value;

/// Array of mixed values.
using Array = std::vector<Value>;
/// Text-keyed object of mixed values; std::map keeps keys in ascending byte
/// order, which is the order the JSON writer needs.
using Object = std::map<std::string, Value>;
/// Byte array; written as Base64.
using Bytes = std::vector<std::uint8_t>;

/// An enumeration value (signed 64-bit); travels as a plain number.
struct Enum {
  std::int64_t value = 0;
  friend bool operator==(const Enum&, const Enum&) = default;
};

/// One client value. The alternatives are exactly the kinds the protocol
/// knows: nothing, booleans, integers of every width, enumeration values,
/// 32- and 64-bit floats, texts, byte arrays, arrays of one plain element
/// type, mixed arrays, text-keyed objects and proxies.
struct Value {
  using Variant = std::variant<std::monostate,  // nothing
                               bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                               std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t,
                               Enum, float, double, std::string, Bytes,
                               std::vector<std::int8_t>, std::vector<std::int16_t>,
                               std::vector<std::int32_t>, std::vector<std::int64_t>,
                               std::vector<std::uint16_t>, std::vector<std::uint32_t>,
                               std::vector<std::uint64_t>, std::vector<std::string>,
                               Array, Object, ObjectProxy>;

  Variant data;

  Value() = default;
  Value(std::nullptr_t) {}
  /// Texts; a plain const char* would otherwise pick bool.
  Value(const char* text) : data(std::string(text)) {}
  Value(std::string_view text) : data(std::string(text)) {}
  /// Any typed proxy is stored as its ObjectProxy record.
  template <class Kind>
  Value(const Proxy<Kind>& proxy) : data(proxy.object()) {}
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Value> &&
             !std::is_pointer_v<std::remove_cvref_t<T>> &&
             std::is_constructible_v<Variant, T &&>)
  Value(T&& v) : data(std::forward<T>(v)) {}

  bool isNothing() const { return std::holds_alternative<std::monostate>(data); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(data); }
  /// The alternative T, or nullptr when the value holds another kind.
  template <class T>
  const T* as() const { return std::get_if<T>(&data); }
  template <class T>
  T* as() { return std::get_if<T>(&data); }

  friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace vorn
