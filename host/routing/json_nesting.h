// The nesting depth of a JSON text, found without building anything.
//
// The host's JSON library copies and writes trees recursively, so a body
// that nests deeper than the program's own reader accepts is refused before
// it is parsed, traced or converted.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn::uihost {

/// True when no array or object in `text` lies more than `maxDepth` levels
/// deep ("[[1]]" is 2 levels). Brackets inside strings (escapes included) do
/// not count. Exact for valid JSON; for other text it only bounds what a
/// parser could build, and such text is refused anyway. Linear, no recursion.
bool nestingWithin(std::string_view text, std::size_t maxDepth);

}  // namespace vorn::uihost
