// Process-wide settings the host makes at start.
#pragma once

#include "host/process/error_report.h"

namespace vorn::uihost {

/// Raises the soft limit of open descriptors to the hard limit: each
/// connection, and each refused one on its way out, holds a descriptor.
void raiseOpenFileLimit();

/// Ignores SIGPIPE: a write to a closed connection or to a standard error
/// that nobody reads any more fails with EPIPE instead of ending the host
/// before it has closed its windows.
void ignoreBrokenPipes();

/// The host's ceiling on its private data (heap and anonymous mappings):
/// ten times what it takes serving a window of widgets (36 MB), so that no
/// legitimate program meets it, while a runaway allocation fails there
/// instead of taking the machine's memory.
inline constexpr unsigned long long kMaxDataBytes = 512ULL * 1024 * 1024;

/// Sets the soft RLIMIT_DATA to kMaxDataBytes (or lower, if the hard limit
/// is). Beyond it an allocation fails: Qt gives a null image, a call that
/// cannot allocate is answered null with one line, and an allocation failure
/// outside any call ends the host through endOnUncaughtException(). Not
/// under AddressSanitizer, whose shadow memory is private data too.
void capDataMemory();

/// Makes an exception that nothing catches (an allocation failing while Qt
/// paints, say) end the host with one line through `report`, "uihost:
/// ended: ...", and status 1, rather than with the runtime's abort and core.
/// Call before any other thread starts.
void endOnUncaughtException(ErrorReport report);

}  // namespace vorn::uihost
