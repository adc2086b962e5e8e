// Dispatch of one callback request.
#pragma once

#include <optional>
#include <string>

#include "callbacks/callable.h"
#include "vorn/value.h"

namespace vorn {

/// Runs the callable that the CallbackPayload text [handle, key, args...]
/// names, on the calling thread, and gives the result text: empty when the
/// callable yields nothing, else the JSON text of its result (empty when that
/// cannot be written). A request that breaks the rules (not one JSON array,
/// fewer than two elements, element 0 not a number, element 1 not a string,
/// no such handle or key, wrong argument count or kind) prints one line on
/// standard error, "callback request refused: <what was wrong>: <payload>",
/// and gives empty text, so a waiting host is always answered. A callable
/// that throws prints "callback failed: <what>: <payload>" and gives empty
/// text. Holds no lock while the callable runs. Any thread; re-entrant.
std::string runCallback(const std::string& payload);

/// One callback argument (after fromWire) converted for a parameter of
/// `type`, or nothing when the pairing is not accepted:
/// booleans only for Bool; numbers for integers (truncated toward zero, and
/// refused when the truncated number does not fit the width) and for floats
/// (rounded to the width; refused beyond the 32-bit range for Float32); text
/// for Text, Bytes (its UTF-8 bytes) and CodePoints (as
/// std::vector<std::uint32_t>); a proxy for a Proxy parameter of its kind or
/// a base of it; arrays for Array; objects for Object; anything but null for
/// Any. Null is accepted for nothing.
std::optional<Value> convertCallbackArgument(Value argument, const ParamType& type);

}  // namespace vorn
