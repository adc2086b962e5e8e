#include "host/server/host_http_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "host/server/serving_scope.h"
#include "vorn/console.h"

namespace vorn::uihost {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

/// Asio opens descriptors without close-on-exec; nothing the host starts
/// should keep its port or its clients' connections.
void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

/// The process's open epoll descriptors.
std::set<int> epollDescriptors() {
  std::set<int> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    char target[64] = {};
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == "anon_inode:[eventpoll]") {
      found.insert(std::atoi(entry->d_name));
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

HostHttpServer::HostHttpServer(RequestGate gate, Dispatch dispatch, Dispatch dispatchBatch)
    : shared_(kMaxConnections) {
  shared_.gate = std::move(gate);
  shared_.dispatch = std::move(dispatch);
  shared_.dispatchBatch = std::move(dispatchBatch);
  // Asio gives no access to its reactor's epoll descriptor, which the
  // serving loop must watch: it is the one that appears when the context's
  // first socket is made (the reactor is made with it).
  const std::set<int> before = epollDescriptors();
  context_ = std::make_unique<asio::io_context>(1);
  acceptor_ = std::make_unique<tcp::acceptor>(*context_);
  acceptRetry_ = std::make_unique<asio::steady_timer>(*context_);
  std::set<int> made = epollDescriptors();
  for (int fd : before) made.erase(fd);
  if (made.size() == 1) reactorFd_ = *made.begin();
  if (const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); fd >= 0) {
    wake_ = std::make_unique<asio::posix::stream_descriptor>(*context_, fd);
    shared_.wakeServer = [fd] {
      const std::uint64_t one = 1;
      (void)!::write(fd, &one, sizeof one);
    };
  }
}

void HostHttpServer::awaitWake() {
  wake_->async_wait(asio::posix::stream_descriptor::wait_read, [this](boost::system::error_code ec) {
    if (ec) return;
    std::uint64_t count = 0;
    (void)!::read(wake_->native_handle(), &count, sizeof count);
    awaitWake();
  });
}

HostHttpServer::~HostHttpServer() {
  // Requests never handed on answer null while their connections still have
  // a context to post to.
  shared_.received.clear();
}

std::string HostHttpServer::bind(int port) {
  shared_.gate.port = port;
  boost::system::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  acceptor_->open(endpoint.protocol(), ec);
  if (ec) return ec.message();
  closeOnExec(acceptor_->native_handle());
  acceptor_->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_->bind(endpoint, ec);
  if (!ec) acceptor_->listen(SOMAXCONN, ec);
  if (!ec) shared_.gate.port = acceptor_->local_endpoint(ec).port();
  if (ec) {
    acceptor_->close();
    return ec.message();
  }
  return {};
}

std::string HostHttpServer::start() {
  if (reactorFd_ < 0) return "the I/O reactor's descriptor was not found";
  if (!wake_) return "cannot make the wake-up descriptor";
  closeOnExec(reactorFd_);
  awaitWake();
  acceptNext();
  return {};
}

void HostHttpServer::serveReady() {
  const ServingScope serving(shared_);
  // Asio's handlers only read, parse and write. The requests they read are
  // handed on here, after each handler, so that a poll never runs inside a
  // handler however deep the GUI work's loops nest, and a request is served
  // as soon as it is read, however busy the sockets are. What the GUI work
  // started meanwhile (an answer's write, the next read) may have completed
  // at once, with no descriptor to announce it: poll again after it.
  for (;;) {
    if (context_->stopped()) context_->restart();  // it ran out of work
    const bool ran = context_->poll_one() > 0;
    const bool handedOn = handOnReceived();
    if (!ran && !handedOn) return;
  }
}

bool HostHttpServer::handOnReceived() {
  if (shared_.received.empty()) return false;
  while (!shared_.received.empty()) {
    ReceivedRequest request = std::move(shared_.received.front());
    shared_.received.pop_front();
    const Dispatch& dispatch = request.batch ? shared_.dispatchBatch : shared_.dispatch;
    dispatch(std::move(request.body), std::move(request.channel));
  }
  return true;
}

void HostHttpServer::serveQueuedWork() {
  if (servingOnThisThread(shared_)) serveReady();
}

void HostHttpServer::acceptNext() {
  acceptor_->async_accept(*context_, [this](boost::system::error_code ec, ServedSocket socket) {
    if (ec == asio::error::operation_aborted) return;  // finish() closed the acceptor
    if (ec) {
      // Out of descriptors, say: the connection stays in the backlog, so an
      // immediate retry would fail again at once. Try again shortly.
      if (!acceptFailing_) vorn::printErr("uihost: cannot accept a connection: " + ec.message());
      acceptFailing_ = true;
      acceptRetry_->expires_after(kAcceptRetryDelay);
      acceptRetry_->async_wait([this](boost::system::error_code waited) {
        if (!waited) acceptNext();
      });
      return;
    }
    acceptFailing_ = false;
    closeOnExec(socket.native_handle());
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    startConnection(std::move(socket), shared_);
    acceptNext();
  });
}

void HostHttpServer::finish(int millis) {
  boost::system::error_code ignored;
  acceptor_->close(ignored);
  acceptRetry_->cancel();
  if (wake_) wake_->cancel(ignored);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  serveReady();
  while (shared_.answersInFlight.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    if (context_->stopped()) context_->restart();
    context_->run_for(std::chrono::milliseconds(2));
  }
}

}  // namespace vorn::uihost
