// Where printed lines go instead of the file descriptors: only tests and
// benchmarks set one, to read what the program would print.
#pragma once

#include <functional>
#include <string_view>

#include "vorn/console.h"

namespace vorn::seams {

/// Routes every printed line (without its line feed) to `sink` instead of the
/// file descriptors, under the console's lock; an empty function restores
/// them.
void setConsoleSink(std::function<void(Stream, std::string_view)> sink);

}  // namespace vorn::seams
