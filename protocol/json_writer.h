// The JSON writer of the call protocol: compact text, byte for byte what the
// host expects.
#pragma once

#include <optional>
#include <string>

#include "vorn/value.h"

namespace vorn {

/// Writes `value` (already in wire form, see toWire) as compact JSON:
/// no white space; texts with the escapes of quote, backslash, control
/// characters, "<", ">", "&", U+2028 and U+2029, and each byte that is not
/// valid UTF-8 as \ufffd; floats as the shortest text that reads back the same
/// (32-bit floats as 32-bit), plain for magnitudes 0 or in [1e-6, 1e21), else
/// with an exponent such as 1e+21 or 1e-7; integers in decimal; byte arrays
/// as padded standard Base64; object members in ascending byte order of keys.
/// Returns nothing when the value holds a NaN or an infinity anywhere.
/// A proxy still present is written as its ObjectReference.
std::optional<std::string> writeJson(const Value& value);

}  // namespace vorn
