// What /proc tells about a process: the CPU time it has used, and this
// process's own name.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace vorn::test {

/// The CPU time process `pid` has used so far, all its threads, user plus
/// system, in seconds (/proc/<pid>/stat, so clock-tick grained: measure a
/// span of a second or more); nothing when it cannot be read.
std::optional<double> processCpuSeconds(pid_t pid);

/// This process's command name as the kernel shows it (/proc/self/comm, at
/// most 15 bytes), such as the name a program reports for the port's holder.
std::string ownProcessName();

}  // namespace vorn::test
