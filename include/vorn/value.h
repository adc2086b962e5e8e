// The client value model: every value that a call message, an answer or a
// callback argument can hold on the program's side.
//
// Every class header of the typed API includes this one, so it stays light:
// the value's storage is opaque here and its operations live in the protocol
// layer (protocol/value.cpp), which holds it as a std::variant
// (protocol/value_variant.h).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

namespace value_detail {

template <class... Kinds>
struct KindList {};

/// The kinds a value can hold besides nothing, in the order of their index
/// (nothing is index 0).
using Kinds = KindList<bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t,
                       std::uint16_t, std::uint32_t, std::uint64_t, Enum, float, double,
                       std::string, Bytes, std::vector<std::int8_t>, std::vector<std::int16_t>,
                       std::vector<std::int32_t>, std::vector<std::int64_t>,
                       std::vector<std::uint16_t>, std::vector<std::uint32_t>,
                       std::vector<std::uint64_t>, std::vector<std::string>, Array, Object,
                       ObjectProxy>;

/// The index of T in Kinds (from 1), or 0 when T is not one of them.
template <class T, std::size_t At, class List>
struct IndexIn;
template <class T, std::size_t At>
struct IndexIn<T, At, KindList<>> : std::integral_constant<std::size_t, 0> {};
template <class T, std::size_t At, class First, class... Rest>
struct IndexIn<T, At, KindList<First, Rest...>>
    : std::integral_constant<std::size_t, std::is_same_v<T, First>
                                              ? At
                                              : IndexIn<T, At + 1, KindList<Rest...>>::value> {};
template <class T>
inline constexpr std::size_t kIndexOf = IndexIn<T, 1, Kinds>::value;

// The kind a constructor argument is stored as, chosen the way
// std::variant's converting constructor chooses: one imaginary overload per
// kind that the argument converts to without narrowing, and overload
// resolution among them.
template <class T>
struct Slot {
  T held[1];
};
template <class From, class Kind, class = void>
struct Overload {
  void pick();  // not static: never chosen
};
template <class From, class Kind>
struct Overload<From, Kind, std::void_t<decltype(Slot<Kind>{{std::declval<From>()}})>> {
  static Kind pick(Kind);
};
template <class From, class List>
struct Overloads;
template <class From, class... K>
struct Overloads<From, KindList<K...>> : Overload<From, K>... {
  using Overload<From, K>::pick...;
};
template <class From>
using Chosen = decltype(Overloads<From, Kinds>::pick(std::declval<From>()));

constexpr std::size_t largest(std::initializer_list<std::size_t> sizes) {
  std::size_t most = 0;
  for (std::size_t size : sizes) most = size > most ? size : most;
  return most;
}

template <class From>
concept Storable = requires { typename Chosen<From>; } && std::is_constructible_v<Chosen<From>, From>;

/// A generated wrapper of a remote object: it names its object's record.
template <class T>
concept RemoteWrapper = requires(const T& wrapper) {
  { wrapper.remoteProxy() } -> std::convertible_to<const ObjectProxy&>;
};

}  // namespace value_detail

/// One client value. The kinds are exactly those the protocol knows:
/// nothing, booleans, integers of every width, enumeration values, 32- and
/// 64-bit floats, texts, byte arrays, arrays of one plain element type, mixed
/// arrays, text-keyed objects and proxies.
struct Value {
  Value() noexcept;  // nothing
  Value(std::nullptr_t) noexcept : Value() {}
  /// Texts; a plain const char* would otherwise pick bool.
  Value(const char* text) : Value(std::string(text)) {}
  Value(std::string_view text) : Value(std::string(text)) {}
  /// Any typed proxy is stored as its ObjectProxy record.
  template <class Kind>
  Value(const Proxy<Kind>& proxy) : Value(proxy.object()) {}
  /// A generated wrapper is stored as its object's record (and not through
  /// its conversion to a pointer, which would make it a bool).
  template <value_detail::RemoteWrapper Wrapper>
  Value(const Wrapper& wrapper) : Value(wrapper.remoteProxy()) {}
  /// Any argument that one kind takes without narrowing, as std::variant
  /// would take it.
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Value> && !value_detail::RemoteWrapper<std::remove_cvref_t<T>> &&
             !std::is_pointer_v<std::remove_cvref_t<T>> && value_detail::Storable<T &&>)
  Value(T&& v) : Value() {
    value_detail::Chosen<T&&> stored(std::forward<T>(v));
    adopt(value_detail::kIndexOf<decltype(stored)>, &stored);
  }

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  bool isNothing() const { return kindIndex() == 0; }
  template <class T>
  bool is() const {
    static_assert(value_detail::kIndexOf<T> != 0, "not a kind a Value holds");
    return kindIndex() == value_detail::kIndexOf<T>;
  }
  /// The kind T, or nullptr when the value holds another kind.
  template <class T>
  const T* as() const {
    static_assert(value_detail::kIndexOf<T> != 0, "not a kind a Value holds");
    return static_cast<const T*>(held(value_detail::kIndexOf<T>));
  }
  template <class T>
  T* as() {
    static_assert(value_detail::kIndexOf<T> != 0, "not a kind a Value holds");
    return static_cast<T*>(const_cast<void*>(held(value_detail::kIndexOf<T>)));
  }

  /// Same kind and equal contents.
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend struct ValueStorage;  // protocol/value_variant.h

  /// The index of the kind held (0 for nothing).
  std::size_t kindIndex() const noexcept;
  /// The kind held when its index is `index`, else nullptr.
  const void* held(std::size_t index) const noexcept;
  /// Replaces what is held with the kind at `index`, moved from `source`.
  void adopt(std::size_t index, void* source) noexcept;

  // Room for the largest kind and, padded, the index of the kind held.
  static constexpr std::size_t kLargestKind =
      value_detail::largest({sizeof(std::string), sizeof(Object), sizeof(Array), sizeof(ObjectProxy)});
  alignas(std::string) alignas(Object) alignas(ObjectProxy) alignas(std::uint64_t) alignas(double)
      unsigned char storage_[kLargestKind + sizeof(std::uint64_t)];
};

}  // namespace vorn
