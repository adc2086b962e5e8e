// A registered callable: a handler of any parameter list together with the
// kinds of its parameters, so that runCallback can convert JSON arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vorn/value.h"

namespace vorn {

/// What a callable's parameter accepts after fromWire (see runCallback).
enum class ParamKind {
  Bool,
  Int8, Int16, Int32, Int64, Uint8, Uint16, Uint32, Uint64,
  Float32, Float64,
  Text, Bytes, CodePoints,
  Proxy,   ///< a proxy of `proxyKind` or of a kind derived from it
  Array, Object,
  Any,     ///< any value (a Value parameter)
};

struct ParamType {
  ParamKind kind = ParamKind::Any;
  const ProxyKind* proxyKind = nullptr;  ///< for ParamKind::Proxy
};

/// A type-erased handler. `invoke` receives exactly params.size() arguments,
/// each already converted to the alternative its ParamType names (CodePoints
/// as std::vector<std::uint32_t>, Proxy as ObjectProxy, Any as it came), and
/// gives the handler's result, or nothing for a handler that yields nothing.
/// A registered callable may run on several threads at once and re-entrantly;
/// what it touches must be safe for that.
struct Callable {
  std::vector<ParamType> params;
  std::function<std::optional<Value>(std::vector<Value>& args)> invoke;
};

/// Makes a Callable from any function object whose parameters are among
/// bool, the integer types, float, double, std::string, Bytes,
/// std::u32string, Proxy<K>, Array, Object and Value, and whose result is
/// void or convertible to Value. The parameter kinds are taken from its
/// signature at compile time (lambdas, std::function, function pointers;
/// parameters by value or const reference). `invoke` throws
/// std::invalid_argument or std::bad_variant_access when handed arguments
/// that break its contract.
template <class F>
Callable makeCallable(F f);

}  // namespace vorn

#include "callbacks/callable_impl.h"
