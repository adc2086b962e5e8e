// Optional record of every served call, for tests and debugging: when the
// environment variable UIHOST_TRACE names a file, one JSON line per event is
// appended to it. Nothing of it goes to standard error.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vorn::uihost {

class CallTrace {
 public:
  /// Opens the file that UIHOST_TRACE names (append, created 0600 when
  /// missing). The trace stays off without the variable, and when the path is
  /// a symbolic link, not a regular file (a FIFO, a directory, a device),
  /// another user's file, or cannot be opened: then one line on standard
  /// error says "uihost: cannot use trace file <path>: <why>; running without
  /// a trace". Never blocks.
  static CallTrace fromEnvironment();
  CallTrace() = default;
  CallTrace(CallTrace&&) noexcept;
  CallTrace& operator=(CallTrace&&) noexcept;
  CallTrace(const CallTrace&) = delete;
  CallTrace& operator=(const CallTrace&) = delete;
  ~CallTrace();

  bool enabled() const { return fd_ >= 0; }
  /// Appends {"call": body, "answer": answer-text} as one line. A body that
  /// is valid JSON (`bodyIsJson`) is written as it came, its line breaks
  /// (white space between tokens) turned into spaces; any other body is
  /// written as a JSON string. Nothing of the parsed tree is copied, so the
  /// cost is one pass over the body. GUI thread.
  void recordCall(std::string_view body, bool bodyIsJson, std::string_view answer);
  /// Appends {"event": kind, ...detail} as one line. GUI thread. Callers on
  /// a hot path test enabled() first, so that no detail is built for nothing.
  void recordEvent(std::string_view kind, nlohmann::json detail);

 private:
  void writeLine(const nlohmann::json& line);
  void writeText(std::string text);
  int fd_ = -1;
};

}  // namespace vorn::uihost
