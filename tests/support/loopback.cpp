#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace vorn::test {
namespace {

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The ports that unusedLoopbackPort hands out: up to 8192 just below the
// kernel's ephemeral range, or just above it when the range starts too low.
std::pair<int, int> candidatePorts() {
  int low = 32768;
  int high = 60999;
  if (std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "re")) {
    if (std::fscanf(range, "%d %d", &low, &high) != 2) {
      low = 32768;
      high = 60999;
    }
    std::fclose(range);
  }
  if (low - 1 >= 10000) return {std::max(10000, low - 8192), low - 1};
  return {high + 1, std::min(65535, high + 8192)};
}

// Claims `port` among the test processes of this network namespace: a bound
// abstract Unix socket named after it, or -1 when another process holds it.
int claimPort(int port) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "vorn-test-port-" + std::to_string(port);
  // A leading NUL makes the name abstract: no file, gone with the socket.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(int port, int backlog, bool reuseAddress) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (reuseAddress) {
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  }
  sockaddr_in address = loopbackAddress(port);
  socklen_t length = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, backlog) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close();
    return;
  }
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::shutdown() const {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void LoopbackListener::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  port_ = 0;
}

int connectToLoopback(int port, std::chrono::milliseconds receiveTimeout, std::chrono::milliseconds sendTimeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const auto bound = [fd](int option, std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return;
    const timeval limit{static_cast<time_t>(timeout.count() / 1000),
                        static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit);
  };
  bound(SO_RCVTIMEO, receiveTimeout);
  bound(SO_SNDTIMEO, sendTimeout);
  const sockaddr_in address = loopbackAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool loopbackAccepts(int port) {
  const int fd = connectToLoopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool waitUntilLoopbackAccepts(int port, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!loopbackAccepts(port)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool loopbackPortBindable(int port) { return LoopbackListener(port, 1, true).listening(); }

int unusedLoopbackPort() {
  // Test processes run side by side (ctest -j): a port that was merely free
  // a moment ago may be bound by another test before this one uses it. So the
  // port comes from below (or above) the ephemeral range, which the kernel
  // never hands out on its own, and is claimed by an abstract socket name
  // that lives exactly as long as this process and, like the port, belongs
  // to this network namespace.
  const auto [first, last] = candidatePorts();
  const int span = last - first + 1;
  static int next = static_cast<int>(::getpid() % span);
  for (int tried = 0; tried < span; ++tried, next = (next + 1) % span) {
    const int port = first + next;
    if (port == 8000) continue;  // the host's own port, shared through its CTest lock
    const int claim = claimPort(port);
    if (claim < 0) continue;
    if (!LoopbackListener(port, 1).listening()) {
      ::close(claim);  // in use by something that does not ask here
      continue;
    }
    next = (next + 1) % span;
    return port;  // the claim stays open until the process ends
  }
  std::fprintf(stderr, "unusedLoopbackPort: no port can be reserved\n");
  std::abort();
}

bool sendAll(int fd, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vorn::test
