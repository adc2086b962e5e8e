#include "launch/port_holder.h"

#include <set>

#include "launch/listening_sockets.h"
#include "launch/process_tree.h"

namespace vorn {

PortHolder findPortHolder(std::uint16_t port, pid_t host) {
  const std::vector<ino_t> listeners = loopbackListeners(port);
  if (listeners.empty()) return {};

  // Read after the listeners, so that a socket listed there is already among
  // the descriptors of the host that made it.
  std::set<ino_t> ours;
  if (host > 0) {
    for (pid_t pid : processAndDescendants(host)) {
      const std::set<ino_t> held = socketInodesOf(pid);
      ours.insert(held.begin(), held.end());
    }
  }
  for (ino_t inode : listeners) {
    if (ours.count(inode) > 0) continue;
    PortHolder other{.kind = PortHolder::Kind::Other, .pid = -1, .name = {}};
    if (auto holder = processHoldingSocket(inode)) {
      other.pid = *holder;
      other.name = processName(*holder);
    }
    return other;
  }
  return {.kind = PortHolder::Kind::Ours, .pid = -1, .name = {}};
}

}  // namespace vorn
