// makeCallable: how a function object's signature becomes a Callable.
// Included by callable.h; not meant to be included on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "callbacks/callable.h"
#include "protocol/value_variant.h"
#include "vorn/proxy.h"
#include "vorn/value.h"

namespace vorn {
namespace callable_detail {

/// Parameter type T: its ParamType and how to take it out of the Value that
/// runCallback converted for it. There is one specialisation per supported
/// type; any other parameter type does not compile.
template <class T>
struct Param;

/// Types whose Value alternative is the type itself.
template <class T, ParamKind K>
struct StoredAs {
  static ParamType type() { return ParamType{K, nullptr}; }
  static T take(Value& v) { return std::get<T>(std::move(variantOf(v))); }
};

template <> struct Param<bool> : StoredAs<bool, ParamKind::Bool> {};
template <> struct Param<std::int8_t> : StoredAs<std::int8_t, ParamKind::Int8> {};
template <> struct Param<std::int16_t> : StoredAs<std::int16_t, ParamKind::Int16> {};
template <> struct Param<std::int32_t> : StoredAs<std::int32_t, ParamKind::Int32> {};
template <> struct Param<std::int64_t> : StoredAs<std::int64_t, ParamKind::Int64> {};
template <> struct Param<std::uint8_t> : StoredAs<std::uint8_t, ParamKind::Uint8> {};
template <> struct Param<std::uint16_t> : StoredAs<std::uint16_t, ParamKind::Uint16> {};
template <> struct Param<std::uint32_t> : StoredAs<std::uint32_t, ParamKind::Uint32> {};
template <> struct Param<std::uint64_t> : StoredAs<std::uint64_t, ParamKind::Uint64> {};
template <> struct Param<float> : StoredAs<float, ParamKind::Float32> {};
template <> struct Param<double> : StoredAs<double, ParamKind::Float64> {};
template <> struct Param<std::string> : StoredAs<std::string, ParamKind::Text> {};
template <> struct Param<Bytes> : StoredAs<Bytes, ParamKind::Bytes> {};
template <> struct Param<Array> : StoredAs<Array, ParamKind::Array> {};
template <> struct Param<Object> : StoredAs<Object, ParamKind::Object> {};

/// Code points travel inside the Value as std::vector<std::uint32_t>.
template <>
struct Param<std::u32string> {
  static ParamType type() { return ParamType{ParamKind::CodePoints, nullptr}; }
  static std::u32string take(Value& v) {
    const auto& points = std::get<std::vector<std::uint32_t>>(variantOf(v));
    return std::u32string(points.begin(), points.end());
  }
};

template <>
struct Param<Value> {
  static ParamType type() { return ParamType{ParamKind::Any, nullptr}; }
  static Value take(Value& v) { return std::move(v); }
};

template <class K>
struct Param<Proxy<K>> {
  static ParamType type() { return ParamType{ParamKind::Proxy, &proxyKindAt(K::kindIndex)}; }
  static Proxy<K> take(Value& v) { return Proxy<K>::wrap(std::get<ObjectProxy>(variantOf(v))); }
};

/// The result type and parameter types of a function object, read from the
/// std::function its call operator deduces to.
template <class Signature>
struct SignatureOf;

template <class R, class... A>
struct SignatureOf<std::function<R(A...)>> {
  using Result = R;
  using Args = std::tuple<A...>;
};

template <class F>
using Signature = SignatureOf<decltype(std::function{std::declval<F>()})>;

/// Parameters are taken by value or by const reference: the converted
/// argument is handed over, not shared with the caller.
template <class A>
constexpr bool kTakenByValueOrConstRef =
    !std::is_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>;

template <class R, class F, class... A, std::size_t... I>
std::optional<Value> invokeWith(F& f, std::vector<Value>& args, std::tuple<A...>*,
                                std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    std::invoke(f, Param<std::remove_cvref_t<A>>::take(args[I])...);
    return std::nullopt;
  } else {
    return Value(std::invoke(f, Param<std::remove_cvref_t<A>>::take(args[I])...));
  }
}

template <class... A>
std::vector<ParamType> paramTypes(std::tuple<A...>*) {
  static_assert((kTakenByValueOrConstRef<A> && ...),
                "callable parameters must be taken by value or by const reference");
  return {Param<std::remove_cvref_t<A>>::type()...};
}

}  // namespace callable_detail

template <class F>
Callable makeCallable(F f) {
  using Sig = callable_detail::Signature<F>;
  using R = typename Sig::Result;
  using Args = typename Sig::Args;
  static_assert(std::is_void_v<R> || std::is_constructible_v<Value, R>,
                "a callable's result must be void or convertible to Value");
  Callable callable;
  callable.params = callable_detail::paramTypes(static_cast<Args*>(nullptr));
  callable.invoke = [f = std::move(f)](std::vector<Value>& args) mutable -> std::optional<Value> {
    if (args.size() != std::tuple_size_v<Args>) {
      throw std::invalid_argument("callable invoked with a wrong number of arguments");
    }
    return callable_detail::invokeWith<R>(f, args, static_cast<Args*>(nullptr),
                                          std::make_index_sequence<std::tuple_size_v<Args>>{});
  };
  return callable;
}

}  // namespace vorn
