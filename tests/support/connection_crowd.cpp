/*
 * Keeps a fixed set of client sockets occupied against one loopback port: a single thread polls
 * them, drops what arrives and refills a slot whose connection ended. The slots need no lock,
 * because the constructor fills them before that thread starts and the destructor closes them
 * after joining it.
 */
#include "support/connection_crowd.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/loopback.h"

namespace vorn::test {

ConnectionCrowd::ConnectionCrowd(int port, std::size_t count, std::string greeting)
    : port_(port), greeting_(std::move(greeting)) {
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = openOne();
    if (fd >= 0) ++openedAtStart_;
    fds_.push_back(fd);
  }
  thread_ = std::thread([this] { keepOpen(); });
}

ConnectionCrowd::~ConnectionCrowd() {
  stopping_ = true;
  thread_.join();
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

int ConnectionCrowd::openOne() const {
  const int fd = connectToLoopback(port_);
  if (fd >= 0 && !greeting_.empty()) (void)sendAll(fd, greeting_);
  return fd;
}

void ConnectionCrowd::keepOpen() {
  std::vector<pollfd> watched(fds_.size());
  char scratch[4096];
  while (!stopping_) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i] < 0) fds_[i] = openOne();
      // For a slot still at -1, poll ignores the negative descriptor and reports revents 0, so the
      // loop below skips it.
      watched[i] = {fds_[i], POLLIN, 0};
    }
    // Waking after at most 20 ms lets the loop notice stopping_ and retry failed slots when no
    // socket has news.
    if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      if (watched[i].revents == 0) continue;
      // Whatever the server answers is read and dropped; an end of stream or
      // an error means it closed the connection.
      if (::recv(fds_[i], scratch, sizeof scratch, MSG_DONTWAIT) > 0) continue;
      ::close(fds_[i]);
      ++closedByServer_;
      fds_[i] = openOne();
    }
  }
}

}  // namespace vorn::test
