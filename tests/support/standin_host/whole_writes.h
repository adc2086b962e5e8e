// A stand-in host's output: standard error written in whole pieces, so that
// lines from several threads never interleave, and the request log.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace vorn::standin {

/// Writes all of `text` to standard error under one lock (several lines at
/// once make one burst). Gives up silently when the pipe is gone.
void writeStderr(std::string_view text);
/// writeStderr(line + "\n").
void writeStderrLine(std::string_view line);

/// A log file of one record a line, each flushed at once so that a test can
/// read it while the host runs and after the host was killed. Safe to use
/// from several threads.
class RequestLog {
 public:
  /// Creates (or empties) `path` in the working directory; ok() tells whether
  /// it could.
  explicit RequestLog(const std::string& path);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  bool ok() const { return file_ != nullptr; }
  /// Appends `record` and a line feed (a record with a NUL byte ends there).
  void write(const std::string& record);

 private:
  std::mutex mutex_;  ///< keeps records whole
  std::FILE* const file_;
};

}  // namespace vorn::standin
