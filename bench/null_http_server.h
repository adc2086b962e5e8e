// The floor that the host's serving is measured against: a loopback HTTP/1.1
// server that does nothing but answer. One thread per connection reads a
// request (its header and a Content-Length body) with blocking reads and
// writes the host's own answer to a call that gives nothing ("null") in one
// write. Keep-alive only; no parsing beyond what finds the request's end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/http_request_end.h"

namespace vorn::bench {

class NullHttpServer {
 public:
  NullHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::fprintf(stderr, "null server: cannot listen on a loopback port\n");
      std::exit(1);
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~NullHttpServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& serving : serving_) serving.join();
  }
  NullHttpServer(const NullHttpServer&) = delete;
  NullHttpServer& operator=(const NullHttpServer&) = delete;

  int port() const { return port_; }

 private:
  void acceptLoop() {
    while (!stopping_) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(fd);
      serving_.emplace_back([fd] { serve(fd); });
    }
  }

  /// Answers each request of the connection until the peer closes.
  static void serve(int fd) {
    std::string pending;
    char chunk[16384];
    for (;;) {
      if (const std::size_t end = requestEnd(pending); end > 0) {
        pending.erase(0, end);
        if (::send(fd, kNullAnswer.data(), kNullAnswer.size(), MSG_NOSIGNAL) < 0) break;
        continue;
      }
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      pending.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> serving_;
};

}  // namespace vorn::bench
