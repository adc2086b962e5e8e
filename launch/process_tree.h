// What /proc tells about processes: a process's descendants, the sockets it
// holds, and its name. Linux only.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorn {

/// `root` followed by every process whose chain of parents leads to it, as
/// /proc shows them at this moment (read from each /proc/<pid>/stat).
std::vector<pid_t> processAndDescendants(pid_t root);

/// The inodes of the sockets among `pid`'s open descriptors; empty when they
/// cannot be read (the process has ended, or belongs to another user).
std::set<ino_t> socketInodesOf(pid_t pid);

/// The first process that has socket `inode` open, among those whose
/// descriptors can be read; nothing when none can be seen.
std::optional<pid_t> processHoldingSocket(ino_t inode);

/// The command name of `pid` (/proc/<pid>/comm), empty when it cannot be read.
std::string processName(pid_t pid);

/// The parent pid in a /proc/<pid>/stat line, or nothing when the line is not
/// of that form. The name in parentheses may hold spaces and parentheses.
std::optional<pid_t> parentInStatLine(const std::string& line);

}  // namespace vorn
