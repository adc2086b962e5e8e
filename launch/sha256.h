// SHA-256 digests as lowercase hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

/// The SHA-256 digest of `data` as 64 lowercase hexadecimal digits. Any thread.
std::string sha256Hex(std::string_view data);

}  // namespace vorn
