/*
 * Collects printed lines through a sink that appends each to one of two vectors under a mutex and
 * then wakes waiters; the readers copy a vector out under the same mutex.
 */
#include "base/console_sink.h"
#include "support/console_capture.h"

#include <condition_variable>
#include <string_view>

namespace vorn::test {

struct ConsoleCapture::Lines {
  mutable std::mutex mutex;
  mutable std::condition_variable added;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

ConsoleCapture::ConsoleCapture() : lines_(std::make_shared<Lines>()) {
  // The sink owns a share of the lines, so they live as long as any copy of it.
  seams::setConsoleSink([lines = lines_](Stream stream, std::string_view line) {
    {
      std::lock_guard<std::mutex> lock(lines->mutex);
      (stream == Stream::Out ? lines->out : lines->err).emplace_back(line);
    }
    lines->added.notify_all();
  });
}

ConsoleCapture::~ConsoleCapture() { seams::setConsoleSink({}); }

std::vector<std::string> ConsoleCapture::out() const {
  std::lock_guard<std::mutex> lock(lines_->mutex);
  return lines_->out;
}

std::vector<std::string> ConsoleCapture::err() const {
  std::lock_guard<std::mutex> lock(lines_->mutex);
  return lines_->err;
}

bool ConsoleCapture::waitForErr(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(lines_->mutex);
  // The predicate runs before the first sleep, so lines captured earlier count; a standard output
  // line only causes a recheck.
  return lines_->added.wait_for(lock, timeout, [&] { return lines_->err.size() >= count; });
}

}  // namespace vorn::test
