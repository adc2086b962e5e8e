// The sockets that listen for TCP connections to 127.0.0.1:<port> in the
// program's own network namespace, by inode. Linux only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorn {

/// The inodes of the listening sockets that would take a connection to
/// 127.0.0.1:`port`: bound to 127.0.0.1 or to any address, over IPv4, or to
/// the IPv6 any or v4-mapped loopback address. Asked of the kernel through a
/// NETLINK_SOCK_DIAG dump of listening sockets only, which costs
/// microseconds; read from /proc/net/tcp and /proc/net/tcp6 (whose reading
/// walks every connection of the machine, milliseconds) when that dump is
/// not available.
std::vector<ino_t> loopbackListeners(std::uint16_t port);

/// The same from the kernel's socket diagnostics alone; nothing when they
/// cannot be asked.
std::optional<std::vector<ino_t>> loopbackListenersFromDiag(std::uint16_t port);

/// The same from the text of /proc/net/tcp (or of /proc/net/tcp6 when
/// `ipv6`). Lines that are not of the table's form are skipped.
std::vector<ino_t> loopbackListenersIn(std::string_view table, std::uint16_t port, bool ipv6);

}  // namespace vorn
