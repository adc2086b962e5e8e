// Loopback sockets for tests: listening on a port of 127.0.0.1, connecting
// to one, and finding one on which nothing listens. Every socket is
// close-on-exec, so that no child a test starts holds a test's port.
#pragma once

#include <chrono>
#include <string_view>

namespace vorn::test {

/// A socket of this process listening on 127.0.0.1. Closed on destruction.
class LoopbackListener {
 public:
  /// Binds 127.0.0.1:`port` (0: a port the kernel picks) and listens with
  /// `backlog`; with `reuseAddress`, SO_REUSEADDR (and nothing else) first,
  /// as uihost binds. listening() tells whether that worked.
  explicit LoopbackListener(int port = 0, int backlog = 16, bool reuseAddress = false);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return port_ > 0; }
  /// The listening socket, -1 when it could not listen.
  int fd() const { return fd_; }
  /// The port it listens on, 0 when it could not listen.
  int port() const { return port_; }
  /// Shuts the socket down: an accept() blocked on it, or called later,
  /// returns at once. The descriptor stays open until close() or destruction,
  /// so a serving thread may go on reading fd() meanwhile.
  void shutdown() const;
  /// Closes the socket; port() is free again. Not while another thread uses fd().
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// A socket connected to 127.0.0.1:`port`, or -1. A non-zero
/// `receiveTimeout` bounds each of its reads (SO_RCVTIMEO); a non-zero
/// `sendTimeout` bounds each write and the connect itself (SO_SNDTIMEO), for
/// a server whose full backlog would leave the connect waiting on SYN retries.
int connectToLoopback(int port, std::chrono::milliseconds receiveTimeout = std::chrono::milliseconds(0),
                      std::chrono::milliseconds sendTimeout = std::chrono::milliseconds(0));
/// True when 127.0.0.1:`port` accepts a connection now (it is closed again).
bool loopbackAccepts(int port);
/// Waits up to `patience` (polling every 20 ms) until loopbackAccepts(port).
bool waitUntilLoopbackAccepts(int port, std::chrono::milliseconds patience);
/// True when 127.0.0.1:`port` can be bound and listened on with SO_REUSEADDR
/// only, as uihost does (the socket is closed again).
bool loopbackPortBindable(int port);
/// A loopback port on which nothing listens, reserved for this test process
/// until it ends: no other test process that asks here gets it, and it lies
/// outside the kernel's ephemeral range, so no bind to port 0 and no
/// outgoing connection takes it meanwhile. Each call gives another port.
/// Aborts the test program when no port can be reserved.
int unusedLoopbackPort();
/// Writes all of `bytes` to the socket (no SIGPIPE); false when it broke off.
bool sendAll(int fd, std::string_view bytes);

}  // namespace vorn::test
