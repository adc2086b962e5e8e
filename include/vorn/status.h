// Status: how a failure crosses a boundary in this program. A function that
// can fail returns a Status (and its result through an out parameter); the
// caller decides whether and where to print it. Printing happens at the
// program's edge, one whole line per failure.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vorn {

class Status {
 public:
  /// What kind of failure; callers branch on it only where the kinds are
  /// handled differently (an over-long line is drained, a read error is not).
  enum class Code { Ok, IoError, TooLarge, Unavailable, Refused, Aborted };

  /// Success.
  Status() = default;

  static Status ioError(std::string message) { return Status(Code::IoError, std::move(message)); }
  static Status tooLarge(std::string message) { return Status(Code::TooLarge, std::move(message)); }
  /// The peer could not be reached, or gave no answer.
  static Status unavailable(std::string message) {
    return Status(Code::Unavailable, std::move(message));
  }
  /// The peer answered, but with something that cannot be used.
  static Status refused(std::string message) { return Status(Code::Refused, std::move(message)); }
  /// The peer failed by itself: a crash, not an ordinary end.
  static Status aborted(std::string message) { return Status(Code::Aborted, std::move(message)); }

  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  /// Why it failed, in words fit to follow "<what failed>: "; empty on success.
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::Ok;
  std::string message_;
};

}  // namespace vorn
