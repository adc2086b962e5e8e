#include "launch/listening_sockets.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {
namespace {

constexpr std::string_view kListenState = "0A";  // TCP_LISTEN in the /proc tables

// A file that cannot be opened gives empty text, which the table parser turns into an empty list.
std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a listener bound to `address` (network order, 4 words for IPv6,
// the first only for IPv4) takes connections to 127.0.0.1.
bool takesLoopback(const std::array<std::uint32_t, 4>& address, bool ipv6) {
  // INADDR_LOOPBACK is in host order and the address in network order, hence htonl; the any
  // address is 0 in both.
  if (!ipv6) return address[0] == htonl(INADDR_LOOPBACK) || address[0] == 0;
  const bool any = address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
  const bool mapped = address[0] == 0 && address[1] == 0 && address[2] == htonl(0xffff) &&
                      address[3] == htonl(INADDR_LOOPBACK);
  return any || mapped;
}

// One dump of the listening TCP sockets of `family`; nothing when the
// kernel does not answer it.
std::optional<std::vector<ino_t>> diagDump(int fd, std::uint8_t family, std::uint16_t port) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  // A bit mask of states: TCP_LISTEN is 10, so only bit 10 is set and the kernel leaves out
  // established connections.
  message.request.idiag_states = 1u << TCP_LISTEN;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return std::nullopt;
  }

  std::vector<ino_t> inodes;
  alignas(nlmsghdr) char buffer[32768];
  for (;;) {
    // A dump may span several datagrams, so reading goes on until NLMSG_DONE. An error before that
    // discards what was gathered, because a partial list could hide a listener.
    const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return std::nullopt;
    // NLMSG_OK and NLMSG_NEXT, spelled without their mixed-sign comparisons.
    std::size_t left = static_cast<std::size_t>(received);
    // Messages are aligned to 4 bytes, but the last may end without its padding. With 73 bytes
    // left and a length of 73 the aligned step is 76; std::min takes off 73, where a plain
    // subtraction would wrap the unsigned count and let the loop run past the data.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer);
         left >= sizeof(nlmsghdr) && h->nlmsg_len >= sizeof(nlmsghdr) && h->nlmsg_len <= left;
         left -= std::min<std::size_t>(left, NLMSG_ALIGN(h->nlmsg_len)),
              h = reinterpret_cast<nlmsghdr*>(reinterpret_cast<char*>(h) + NLMSG_ALIGN(h->nlmsg_len))) {
      if (h->nlmsg_type == NLMSG_DONE) return inodes;
      if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      // The length is checked before the cast, so that a short message is not read beyond its end.
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      // The request names no port, so listeners on every port arrive and are sorted out here.
      if (ntohs(socket->id.idiag_sport) != port) continue;
      const std::array<std::uint32_t, 4> address = {socket->id.idiag_src[0], socket->id.idiag_src[1],
                                                    socket->id.idiag_src[2], socket->id.idiag_src[3]};
      if (takesLoopback(address, family == AF_INET6)) inodes.push_back(static_cast<ino_t>(socket->idiag_inode));
    }
  }
}

std::optional<std::vector<ino_t>> diagListeners(std::uint8_t family, std::uint16_t port) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<ino_t>> inodes = diagDump(fd, family, port);
  close(fd);
  return inodes;
}

// The table prints each 32-bit word of an address as the hexadecimal of its
// value in the machine's byte order, so 127.0.0.1 is "0100007F" on x86-64.
bool parseAddress(const std::string& hex, bool ipv6, std::array<std::uint32_t, 4>& address) {
  // Eight digits for each 32-bit word: one word for IPv4, four for IPv6.
  if (hex.size() != (ipv6 ? 32u : 8u)) return false;
  address = {};
  for (std::size_t word = 0; word * 8 < hex.size(); ++word) {
    try {
      std::size_t used = 0;
      address[word] = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), &used, 16));
      // stoul stops quietly at the first character that is no digit: "0100zz7F" gives used = 4 and
      // is refused instead of passing as 0x0100.
      if (used != 8) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<ino_t> loopbackListenersIn(std::string_view table, std::uint16_t port, bool ipv6) {
  std::vector<ino_t> inodes;
  std::istringstream lines{std::string(table)};
  for (std::string line; std::getline(lines, line);) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long long inode = 0;
    // The table's heading drops out here too, as its tenth word is not a number.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    if (state != kListenState) continue;
    const std::size_t colon = local.find(':');
    std::array<std::uint32_t, 4> address{};
    if (colon == std::string::npos || !parseAddress(local.substr(0, colon), ipv6, address)) continue;
    unsigned long localPort = 0;
    try {
      // The port is printed as a plain hexadecimal number, so it needs no byte swap: "1F90" is
      // 8080.
      localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
    } catch (const std::exception&) {
      continue;
    }
    if (localPort == port && takesLoopback(address, ipv6)) inodes.push_back(static_cast<ino_t>(inode));
  }
  return inodes;
}

std::optional<std::vector<ino_t>> loopbackListenersFromDiag(std::uint16_t port) {
  std::optional<std::vector<ino_t>> inodes = diagListeners(AF_INET, port);
  if (!inodes) return std::nullopt;
  std::optional<std::vector<ino_t>> v6 = diagListeners(AF_INET6, port);
  // Half an answer counts as none: the IPv4 inodes alone could pass for the full list.
  if (!v6) return std::nullopt;
  inodes->insert(inodes->end(), v6->begin(), v6->end());
  return inodes;
}

std::vector<ino_t> loopbackListeners(std::uint16_t port) {
  std::vector<ino_t> inodes;
  // IPv6 is searched as well, because a socket bound to the IPv6 any address can also take IPv4
  // connections.
  for (const bool ipv6 : {false, true}) {
    const std::uint8_t family = ipv6 ? AF_INET6 : AF_INET;
    if (std::optional<std::vector<ino_t>> found = diagListeners(family, port)) {
      inodes.insert(inodes.end(), found->begin(), found->end());
    } else {
      const std::vector<ino_t> read = loopbackListenersIn(readWhole(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp"), port, ipv6);
      inodes.insert(inodes.end(), read.begin(), read.end());
    }
  }
  return inodes;
}

}  // namespace vorn
