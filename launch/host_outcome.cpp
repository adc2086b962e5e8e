/*
 * Turns a wait status from waitpid into the outcome of the host and the one line shown to the
 * user. The wording and the outcome code both rest on the same crash test, so a status described
 * as "crashed" is also the one reported as aborted.
 */
#include "launch/host_outcome.h"

#include <csignal>
#include <cstring>
#include <sys/wait.h>

namespace vorn {

bool isCrashSignal(int signal) {
  return signal == SIGSEGV || signal == SIGABRT || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

std::string describeHostEnd(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // Called on the main thread only, so strsignal's buffer is not shared.
    const std::string which = "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return isCrashSignal(signal) ? "crashed: " + which : "ended by " + which;
  }
  // Left for a status that is neither an exit nor a death by signal, such as that of a stopped
  // child.
  return "ended with wait status " + std::to_string(status);
}

Status outcomeOfWaitStatus(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status();
  const std::string line = "uihost " + describeHostEnd(status);
  if (WIFSIGNALED(status) && isCrashSignal(WTERMSIG(status))) return Status::aborted(line);
  return Status::unavailable(line);
}

}  // namespace vorn
