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
  /// Opens the file that UIHOST_TRACE names (append, created when missing);
  /// without the variable, or when the file cannot be opened (reported once),
  /// the trace stays off.
  static CallTrace fromEnvironment();
  CallTrace() = default;
  CallTrace(CallTrace&&) noexcept;
  CallTrace& operator=(CallTrace&&) noexcept;
  CallTrace(const CallTrace&) = delete;
  CallTrace& operator=(const CallTrace&) = delete;
  ~CallTrace();

  bool enabled() const { return fd_ >= 0; }
  /// Appends {"call": message, "answer": answer-text} as one line. `message`
  /// is the decoded request (or the raw body text when it was not JSON).
  /// GUI thread.
  void recordCall(const nlohmann::json& message, std::string_view answer);
  /// Appends {"event": kind, ...detail} as one line. GUI thread.
  void recordEvent(std::string_view kind, nlohmann::json detail);

 private:
  void writeLine(const nlohmann::json& line);
  int fd_ = -1;
};

}  // namespace vorn::uihost
