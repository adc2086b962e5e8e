// The way a call reaches the GUI host: one request body out, one answer body
// back. callHost is given one; the program's is HTTP (httpHostLink), tests
// may give an in-process stand-in.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

class HostLink {
 public:
  virtual ~HostLink() = default;

  /// Delivers `body` to the host's `endpoint` (such as "syncCallIntoLocal")
  /// and gives the host's answer body; empty text when no answer came (the
  /// link has then said why). May be called from any thread, several at once.
  virtual std::string post(std::string_view endpoint, std::string_view body) = 0;
};

/// The program's link: postToHost (post_to_host.h), one HTTP exchange with
/// the host on 127.0.0.1:8000. Process-wide and never destroyed, so detached
/// threads may post until the process ends.
HostLink& httpHostLink();

}  // namespace vorn
