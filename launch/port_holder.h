// Who takes the connections that the program makes to 127.0.0.1:<port>: the
// host it launched (or a descendant of it), nobody yet, or someone else.
// The listeners of the program's own network namespace (listening_sockets.h)
// matched to the processes' descriptors in /proc. Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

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

}  // namespace vorn
