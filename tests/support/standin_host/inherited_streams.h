// What a stand-in host was handed by the program that started it: its
// standard streams and whether its error pipe leaked into another descriptor.
#pragma once

#include <string>

namespace vorn::standin {

/// Where the link `path` (such as "/proc/self/fd/1") points, or "?".
std::string linkOf(const std::string& path);

/// Reads one byte of standard input: "eof", "data" or "error".
std::string stdinState();

/// True when a descriptor other than 2 (from 3 to 1023) refers to what
/// standard error refers to, such as the program's error pipe.
bool stderrPipeLeaked();

}  // namespace vorn::standin
