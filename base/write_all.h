// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

/// Writes all of `bytes` to `fd`, continuing after partial writes and
/// retrying writes interrupted by a signal. Gives 0, or the errno of the
/// write that failed (what was written before it stays written). Any thread.
int writeAll(int fd, std::string_view bytes);

}  // namespace vorn
