// The program's two output streams. Every message is one whole line, written
// with a single write under one process-wide lock, so that no two messages
// ever interleave.
#pragma once

#include <string_view>

namespace vorn {

enum class Stream { Out, Err };

/// Writes `line` followed by a line feed to standard output. Any thread.
void printOut(std::string_view line);
/// Writes `line` followed by a line feed to standard error. Any thread.
void printErr(std::string_view line);

}  // namespace vorn
