// Who takes the connections that the program makes to 127.0.0.1:<port>: the
// host it launched (or a descendant of it), nobody yet, or someone else.
// Read from /proc/net/tcp and /proc/net/tcp6 of the program's own network
// namespace and from the processes' descriptors. Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorn {

struct PortHolder {
  enum class Kind {
    Nobody,  ///< no socket listens there
    Ours,    ///< every socket listening there belongs to the host or its descendants
    Other,   ///< some socket listening there belongs to another process
  };
  Kind kind = Kind::Nobody;
  pid_t pid = -1;    ///< Other: the process that holds it, -1 when none can be seen
  std::string name;  ///< Other: that process's command name, when it can be read
};

/// Looks at the listening sockets that would take a connection to
/// 127.0.0.1:`port` (bound to 127.0.0.1 or to any address, IPv4, or IPv6 any
/// or v4-mapped) and at the descriptors of `host` and its descendants.
PortHolder findPortHolder(std::uint16_t port, pid_t host);

/// The inodes of the listening sockets in `table` (the text of /proc/net/tcp,
/// or of /proc/net/tcp6 when `ipv6`) that would take a connection to
/// 127.0.0.1:`port`. Lines that are not of the table's form are skipped.
std::vector<ino_t> loopbackListenersIn(std::string_view table, std::uint16_t port, bool ipv6);

}  // namespace vorn
