/*
 * Cuts a byte stream into lines, wherever the reads happen to slice it. readLines passes each
 * chunk to a LineSplitter, which gives the sink a line that lies whole in the chunk without
 * copying it, and keeps an unfinished tail for the next feed or for finish. The views a sink gets
 * point into the read buffer or a local string, so they hold only during that call.
 */
#include "base/line_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vorn {
namespace {

// The LF takes one of the 65536 bytes, which leaves 65535 for the content; a CR before the LF
// counts too.
constexpr std::size_t kMaxLineContent = kMaxLineBytes - 1;
constexpr std::size_t kReadChunk = 65536;

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// read(2) with EINTR retried.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

Status lineTooLong() {
  return Status::tooLarge("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
}

}  // namespace

Status LineSplitter::feed(std::string_view bytes, const LineSink& sink) {
  if (tooLong_) return lineTooLong();
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) {
      // Checked before appending, so pending_ stays within the limit even if no LF ever comes.
      if (pending_.size() + bytes.size() > kMaxLineContent) {
        tooLong_ = true;
        pending_.clear();
        return lineTooLong();
      }
      pending_.append(bytes);
      return Status();
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (pending_.size() + length > kMaxLineContent) {
      tooLong_ = true;
      pending_.clear();
      return lineTooLong();
    }
    if (pending_.empty()) {
      sink(withoutCarriageReturn(bytes.substr(0, length)));
    } else {
      pending_.append(bytes.substr(0, length));
      std::string line;
      // Empties pending_ before the sink runs, so the line is not kept for a second delivery even
      // if the sink throws.
      line.swap(pending_);
      sink(withoutCarriageReturn(line));
    }
    // Skips the LF as well: of "a\nb", "a" is delivered and "b" goes to pending_ on the next
    // round.
    bytes.remove_prefix(length + 1);
  }
  return Status();
}

Status LineSplitter::finish(const LineSink& sink) {
  if (tooLong_) return lineTooLong();
  if (!pending_.empty()) {
    std::string line;
    line.swap(pending_);
    sink(withoutCarriageReturn(line));
  }
  return Status();
}

Status readLines(int fd, const LineSink& sink) {
  LineSplitter splitter;
  auto buffer = std::make_unique<char[]>(kReadChunk);
  for (;;) {
    const ssize_t n = readSome(fd, buffer.get(), kReadChunk);
    if (n < 0) return Status::ioError(std::system_category().message(errno));
    // Only here is it certain that the text left in the splitter gets no LF and is a last line.
    if (n == 0) return splitter.finish(sink);
    const std::string_view bytes(buffer.get(), static_cast<std::size_t>(n));
    if (Status fed = splitter.feed(bytes, sink); !fed.ok()) return fed;
  }
}

void drainStream(int fd) {
  auto buffer = std::make_unique<char[]>(kReadChunk);
  while (readSome(fd, buffer.get(), kReadChunk) > 0) {
  }
}

}  // namespace vorn
