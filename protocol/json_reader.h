// The JSON reader of the call protocol.
#pragma once

#include <optional>
#include <string_view>

#include "vorn/value.h"

namespace vorn {

/// Reads exactly one JSON text (white space around it allowed) into the value
/// model: null -> nothing, true/false -> bool, every number -> double,
/// strings -> std::string, arrays -> Array, objects -> Object (a repeated key
/// keeps its last value). Anything else (empty, cut short, trailing text,
/// invalid UTF-8, nesting deeper than kMaxJsonDepth) gives nothing at all.
std::optional<Value> readJson(std::string_view text);

/// Deepest nesting of arrays and objects that readJson accepts; deeper input is
/// refused rather than risking the stack in the recursive conversions.
inline constexpr int kMaxJsonDepth = 512;

}  // namespace vorn
