// What a running process has used so far, read from /proc.
#pragma once

#include <optional>
#include <sys/types.h>

namespace vorn::test {

/// The CPU time process `pid` has used so far, all its threads, user plus
/// system, in seconds (/proc/<pid>/stat, so clock-tick grained: measure a
/// span of a second or more); nothing when it cannot be read.
std::optional<double> processCpuSeconds(pid_t pid);

}  // namespace vorn::test
