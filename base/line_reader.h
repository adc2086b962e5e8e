// Splitting a byte stream into lines, and reading lines from a descriptor.
//
// A line ends at LF, which is not part of it; one CR right before the LF is
// dropped. At the end of the stream, text left without an LF is a last line
// (a single trailing CR is dropped from it too). A line may hold at most
// kMaxLineBytes - 1 bytes before its LF; a longer one is an error, after which
// the splitter delivers nothing more.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "vorn/status.h"

namespace vorn {

/// The limit on one line, its LF included.
inline constexpr std::size_t kMaxLineBytes = 65536;

using LineSink = std::function<void(std::string_view line)>;

/// Push-style splitter over arbitrary bytes; holds no descriptor. One thread.
class LineSplitter {
 public:
  /// Takes the next bytes of the stream and calls `sink` for each line they
  /// complete, in order. Gives Code::TooLarge ("line longer than 65536
  /// bytes") once a line exceeds the limit (lines before it have been
  /// delivered); from then on it delivers nothing.
  Status feed(std::string_view bytes, const LineSink& sink);

  /// End of stream: delivers the text left over as a last line, if any.
  Status finish(const LineSink& sink);

 private:
  std::string pending_;  // the start of a line whose LF has not come yet
  bool tooLong_ = false;
};

/// Reads `fd` with read(2) until end of stream (success), a read error
/// (Code::IoError with the system's text; EINTR is retried) or an over-long
/// line (Code::TooLarge), calling `sink` for each line on the calling thread.
/// Closes nothing.
Status readLines(int fd, const LineSink& sink);

/// Reads `fd` until end of stream or a read error and throws the bytes away.
void drainStream(int fd);

}  // namespace vorn
