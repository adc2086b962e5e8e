// How the host ended, as the program reports it.
#pragma once

#include <string>

namespace vorn {

/// What runApplication (and waitForHost) found.
struct HostOutcome {
  bool success = false;  ///< the host exited with status 0
  bool crashed = false;  ///< it died of a fault: SIGSEGV, SIGABRT, SIGBUS, SIGILL or SIGFPE
  /// Otherwise one line for the user: "uihost " and describeHostEnd, or
  /// "no host was started".
  std::string error;
};

}  // namespace vorn
