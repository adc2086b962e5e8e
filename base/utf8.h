// Well-formed UTF-8: the one check that the JSON writer and the callback
// argument conversion share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn {

/// The length (1 to 4) of the well-formed UTF-8 sequence that starts at
/// text[at], or 0 when none starts there: stray continuation bytes, overlong
/// forms, surrogates, code points above U+10FFFF and sequences cut short are
/// refused. `at` must be below text.size().
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

/// The code points of `text`, or nothing when it is not well-formed UTF-8.
std::optional<std::vector<std::uint32_t>> decodeUtf8(std::string_view text);

}  // namespace vorn
