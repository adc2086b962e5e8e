// Conversions between client values and their wire (JSON) form.
#pragma once

#include <cstdint>
#include <optional>

#include "vorn/pending_handle.h"
#include "vorn/value.h"

namespace vorn {

/// Converts `value` in place into its wire form, ready for the JSON writer:
/// non-null proxies become ObjectReference objects {"___className","___pointer"},
/// null proxies become nothing, mixed arrays and objects are converted member
/// by member; everything else is left as it is. Converting twice changes
/// nothing. A proxy made inside a batch that is still gathered in `batch`
/// becomes the reference {"___answer": n} to its constructor's message; one
/// whose batch has been answered becomes its ObjectReference; any other
/// pending one is sent first (ObjectProxy::handle). Returns `value`.
Value& toWire(Value& value, const PendingHandle::Source* batch = nullptr);

/// Converts a value as the JSON reader gives it, in place: every object that
/// has both "___className" (a registered wire class name) and "___pointer" (a
/// number) becomes a proxy of that kind; other objects and arrays are
/// converted member by member. An ObjectReference whose class name is not a
/// registered text or whose pointer is not a number stays an ordinary object.
/// Returns `value`.
Value& fromWire(Value& value);

/// The unsigned 64-bit handle for a number as the JSON reader gives it:
/// below 2^63 truncated toward zero as a signed integer and reinterpreted
/// (-1 gives 2^64-1); from 2^63 to below 2^64 itself; anything else (NaN,
/// below -2^63, 2^64 and above) gives 2^63.
std::uint64_t handleFromNumber(double x);

/// Typed result "object of exactly class K": the proxy when `value` is a
/// proxy made as K itself (a derived kind does not count), else nothing.
template <class K>
std::optional<Proxy<K>> objectResult(const Value& value) {
  const ObjectProxy* object = value.as<ObjectProxy>();
  if (object == nullptr || object->isNull() || object->className() != K::wireName) return {};
  return Proxy<K>::wrap(*object);
}

/// Typed result "integer": a number truncated toward zero to a signed 64-bit
/// integer; nothing when `value` is not a number or does not fit.
std::optional<std::int64_t> integerResult(const Value& value);

}  // namespace vorn
