// How the host ended: the outcome of a wait status.
#pragma once

#include <string>

#include "vorn/status.h"

namespace vorn {

/// How the host ended, for a wait status from waitpid: success for exit
/// status 0; Code::Aborted when it crashed (isCrashSignal); otherwise
/// Code::Unavailable. The message is one line for the user: "uihost " and
/// describeHostEnd.
Status outcomeOfWaitStatus(int status);

/// How a wait status ended the host, for a line that begins "uihost ":
/// "exited with status 3", "ended by signal 15 (Terminated)", or for a fault
/// "crashed: signal 11 (Segmentation fault)".
std::string describeHostEnd(int status);

/// True for the signals that mean the host itself failed (the ones that
/// dump core by default and that a fault raises); false for SIGTERM, SIGKILL,
/// SIGINT, SIGHUP and any other signal someone sent.
bool isCrashSignal(int signal);

}  // namespace vorn
