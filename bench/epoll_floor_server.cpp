// The floor under the host's serving cost: one thread that waits in
// epoll_wait, reads each request and writes the host's answer to a call that
// gives nothing, and does nothing else (no parsing beyond the request's end,
// no call, no event loop of a toolkit). Its CPU time per call is what any
// server on one event-loop thread pays on this machine, whatever it does:
// the wake-up from epoll_wait, one read, and one write, which over loopback
// also delivers the answer into the client's socket and wakes the client.
//
// It serves the listening socket it is given as standard input (its parent
// made it, so the parent knows the port), until it is killed.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "bench/http_request_end.h"

namespace {

/// Reads what the connection has and answers every whole request in it;
/// false once the peer has closed or failed.
bool serve(int fd, std::string& pending) {
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    pending.append(chunk, static_cast<std::size_t>(n));
    while (const std::size_t end = vorn::bench::requestEnd(pending)) {
      pending.erase(0, end);
      const std::string_view answer = vorn::bench::kNullAnswer;
      if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return false;
    }
    // A read that filled the buffer may have left more; one that did not
    // emptied the socket, and the next request is announced by epoll.
    if (static_cast<std::size_t>(n) < sizeof chunk) return true;
  }
}

}  // namespace

int main() {
  const int listener = STDIN_FILENO;
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event listening{};
  listening.events = EPOLLIN;
  listening.data.fd = listener;
  if (epoll < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &listening) != 0) {
    std::perror("epoll_floor_server: cannot watch the listening socket");
    return 1;
  }
  std::unordered_map<int, std::string> pending;
  for (;;) {
    epoll_event ready[64];
    const int count = ::epoll_wait(epoll, ready, 64, -1);
    for (int i = 0; i < count; ++i) {
      const int fd = ready[i].data.fd;
      if (fd == listener) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) continue;
        const int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        epoll_event watched{};
        watched.events = EPOLLIN;
        watched.data.fd = connection;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, connection, &watched);
        pending[connection];
      } else if (!serve(fd, pending[fd])) {
        ::close(fd);
        pending.erase(fd);
      }
    }
  }
}
