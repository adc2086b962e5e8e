// How the host ended: the outcome of a wait status.
#pragma once

#include <string>

#include "vorn/host_outcome.h"

namespace vorn {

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
