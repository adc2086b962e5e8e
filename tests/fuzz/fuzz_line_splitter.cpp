// Any byte stream as the host's standard error: the line splitter, fed in
// pieces of any size, must give exactly the lines of a plain reference split,
// stop at the first line over the limit, and parseCallbackLine must classify
// each line by its markers. The same bytes through a pipe and readLines give
// the same lines.
//
// Input: a first byte 0xFF followed by three bytes N (big-endian, at most
// 200,000) and one byte c expands into N copies of c ahead of the rest, so
// that lines near the 65,536-byte limit are cheap to reach. The bytes after
// that are the stream; every byte of the input also steers the piece sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "callbacks/error_stream_reader.h"
#include "base/line_reader.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

struct Split {
  std::vector<std::string> lines;
  bool tooLong = false;
};

// The line rules written out plainly over the whole stream.
Split referenceSplit(std::string_view stream) {
  Split split;
  std::size_t start = 0;
  while (start < stream.size()) {
    const std::size_t lf = stream.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? stream.size() : lf;
    if (end - start > vorn::kMaxLineBytes - 1) {
      split.tooLong = true;
      return split;
    }
    std::string line(stream.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    split.lines.push_back(std::move(line));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return split;
}

Split splitInPieces(std::string_view stream, std::string_view steering) {
  Split split;
  vorn::LineSplitter splitter;
  const vorn::LineSink sink = [&](std::string_view line) { split.lines.emplace_back(line); };
  std::size_t at = 0;
  std::size_t turn = 0;
  while (at < stream.size()) {
    std::size_t piece = 1;
    if (!steering.empty()) {
      piece = static_cast<unsigned char>(steering[turn++ % steering.size()]);
      piece = piece == 0 ? 70000 : piece * (piece % 7 + 1);
    }
    piece = std::min(piece, stream.size() - at);
    if (splitter.feed(stream.substr(at, piece), sink) .code() == vorn::Status::Code::TooLarge) {
      split.tooLong = true;
      return split;
    }
    at += piece;
  }
  split.tooLong = splitter.finish(sink) .code() == vorn::Status::Code::TooLarge;
  return split;
}

Split splitThroughPipe(std::string_view stream) {
  Split split;
  int ends[2];
  if (pipe(ends) != 0) fail();
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < stream.size()) {
      const ssize_t n = ::write(ends[1], stream.data() + at, stream.size() - at);
      if (n <= 0) break;  // the reader stopped at an over-long line
      at += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  const vorn::Status end =
      vorn::readLines(ends[0], [&](std::string_view line) { split.lines.emplace_back(line); });
  split.tooLong = end.code() == vorn::Status::Code::TooLarge;
  if (split.tooLong) vorn::drainStream(ends[0]);
  writer.join();
  ::close(ends[0]);
  return split;
}

void checkClassification(std::string_view line) {
  const vorn::CallbackLine parsed = vorn::parseCallbackLine(line);
  const std::size_t async = line.find("async:");
  const std::size_t sync = line.find("sync:");
  using Kind = vorn::CallbackLine::Kind;
  if (async != std::string_view::npos) {
    if (parsed.kind != Kind::Async) fail();
    const std::string_view rest = line.substr(async + 6);
    if (parsed.payload != rest.substr(0, rest.find("async:"))) fail();
  } else if (sync != std::string_view::npos) {
    if (parsed.kind != Kind::Sync) fail();
    const std::string_view rest = line.substr(sync + 5);
    if (parsed.payload != rest.substr(0, rest.find("sync:"))) fail();
  } else if (parsed.kind != Kind::None || !parsed.payload.empty()) {
    fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string stream;
  if (input.size() >= 5 && static_cast<unsigned char>(input[0]) == 0xFF) {
    const std::size_t count = (static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 16) |
                              (static_cast<std::size_t>(static_cast<unsigned char>(input[2])) << 8) |
                              static_cast<unsigned char>(input[3]);
    stream.assign(std::min<std::size_t>(count, 200000), input[4]);
    input.remove_prefix(5);
  }
  stream.append(input);

  const Split expected = referenceSplit(stream);
  const Split pieces = splitInPieces(stream, input);
  if (pieces.tooLong != expected.tooLong || pieces.lines != expected.lines) fail();
  const Split piped = splitThroughPipe(stream);
  if (piped.tooLong != expected.tooLong || piped.lines != expected.lines) fail();
  for (const std::string& line : expected.lines) {
    if (line.find('\n') != std::string::npos || line.size() >= vorn::kMaxLineBytes) fail();
    checkClassification(line);
  }
  return 0;
}
