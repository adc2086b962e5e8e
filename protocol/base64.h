// Standard padded Base64, the form byte arrays take on the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vorn/value.h"

namespace vorn {

/// Appends `bytes` to `out` as standard Base64 with "=" padding.
void appendBase64(std::string& out, const Bytes& bytes);

/// The bytes of standard padded Base64 `text` (length a multiple of four,
/// "=" only as the last one or two digits); nothing for any other text.
std::optional<Bytes> fromBase64(std::string_view text);

}  // namespace vorn
