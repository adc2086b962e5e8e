/*
 * Serialises output from several threads, with one mutex for standard error and one in each
 * request log.
 */
#include "support/standin_host/whole_writes.h"

#include <unistd.h>

namespace vorn::standin {
namespace {

std::mutex stderrMutex;

}  // namespace

void writeStderr(std::string_view text) {
  std::lock_guard<std::mutex> lock(stderrMutex);
  const char* p = text.data();
  std::size_t left = text.size();
  // A pipe may take part of the text, so the loop goes on from the first unwritten byte with the
  // lock still held.
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void writeStderrLine(std::string_view line) {
  // Joined before writing, so that no other thread's text gets between the line and its line feed.
  std::string whole(line);
  whole += '\n';
  writeStderr(whole);
}

RequestLog::RequestLog(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {}

RequestLog::~RequestLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void RequestLog::write(const std::string& record) {
  if (file_ == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::fputs(record.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace vorn::standin
