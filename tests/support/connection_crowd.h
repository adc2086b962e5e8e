// A hostile local client for tests: holds many connections to a port of
// 127.0.0.1 that never show the launch token, and reopens each one that the
// server closes, as another local user could.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

class ConnectionCrowd {
 public:
  /// Opens `count` connections to 127.0.0.1:`port`, sends `greeting` on each
  /// (nothing when empty: a silent connection), and from then on, on a
  /// thread of its own, reopens every one the server closes. Returns once
  /// all are open, or as many as could be (openedAtStart()).
  ConnectionCrowd(int port, std::size_t count, std::string greeting = {});
  /// Stops reopening and closes every connection.
  ~ConnectionCrowd();
  ConnectionCrowd(const ConnectionCrowd&) = delete;
  ConnectionCrowd& operator=(const ConnectionCrowd&) = delete;

  /// How many connections were open when the constructor returned.
  std::size_t openedAtStart() const { return openedAtStart_; }
  /// How many connections the server has closed (and were reopened) so far.
  std::size_t closedByServer() const { return closedByServer_.load(); }

 private:
  int openOne() const;
  void keepOpen();

  const int port_;
  const std::string greeting_;
  std::vector<int> fds_;  // -1 where a reopening failed; retried
  std::size_t openedAtStart_ = 0;
  std::atomic<std::size_t> closedByServer_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace vorn::test
