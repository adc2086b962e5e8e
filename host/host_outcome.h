// How the host ended, as the program reports it.
#pragma once

#include <string>

namespace vorn {

/// What waitForHost found.
struct HostOutcome {
  bool success = false;  ///< the host exited with status 0
  bool crashed = false;  ///< it died of a fault: SIGSEGV, SIGABRT, SIGBUS, SIGILL or SIGFPE
  /// Otherwise one line for the user: "uihost " and describeHostEnd, or
  /// "no host was started".
  std::string error;
};

/// The outcome for a wait status from waitpid.
HostOutcome outcomeOfWaitStatus(int status);

/// How a wait status ended the host, for a line that begins "uihost ":
/// "exited with status 3", "ended by signal 15 (Terminated)", or for a fault
/// "crashed: signal 11 (Segmentation fault)".
std::string describeHostEnd(int status);

/// True for the signals that mean the host itself failed (the ones that
/// dump core by default and that a fault raises); false for SIGTERM, SIGKILL,
/// SIGINT, SIGHUP and any other signal someone sent.
bool isCrashSignal(int signal);

}  // namespace vorn
