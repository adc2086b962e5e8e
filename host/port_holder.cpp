#include "host/port_holder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fstream>
#include <set>
#include <sstream>

#include "host/process_tree.h"

namespace vorn {
namespace {

constexpr std::string_view kListenState = "0A";

std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table prints each 32-bit word of an address as the hexadecimal of its
// value in the machine's byte order, so 127.0.0.1 is "0100007F" on x86-64.
std::string wordOf(std::uint32_t networkOrder) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, networkOrder >>= 4) text[static_cast<std::size_t>(i)] = kDigits[networkOrder & 0xf];
  return text;
}

// The local addresses, as the table writes them, that take 127.0.0.1.
std::set<std::string> acceptingAddresses(bool ipv6) {
  const std::string loopback = wordOf(htonl(INADDR_LOOPBACK));
  const std::string zero = wordOf(0);
  if (!ipv6) return {loopback, zero};
  return {zero + zero + zero + zero, zero + zero + wordOf(htonl(0xffff)) + loopback};
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::vector<ino_t> loopbackListenersIn(std::string_view table, std::uint16_t port, bool ipv6) {
  const std::set<std::string> addresses = acceptingAddresses(ipv6);
  std::vector<ino_t> inodes;
  std::istringstream lines{std::string(table)};
  for (std::string line; std::getline(lines, line);) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    if (state != kListenState) continue;
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    const std::string address = upper(local.substr(0, colon));
    unsigned long localPort = 0;
    try {
      localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
    } catch (const std::exception&) {
      continue;
    }
    if (localPort == port && addresses.count(address) > 0) inodes.push_back(static_cast<ino_t>(inode));
  }
  return inodes;
}

PortHolder findPortHolder(std::uint16_t port, pid_t host) {
  std::vector<ino_t> listeners = loopbackListenersIn(readWhole("/proc/net/tcp"), port, false);
  for (ino_t inode : loopbackListenersIn(readWhole("/proc/net/tcp6"), port, true)) listeners.push_back(inode);
  if (listeners.empty()) return {};

  // Read after the tables, so that a socket listed there is already among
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
