/*
 * Accepts loopback connections on the first io_context and deals them out in turn over all
 * contexts, each run by one thread. bind() must succeed before start(), which arms the first
 * accept and then starts the threads; a finished accept arms the next, directly or through the
 * retry timer. finish() has the acceptor closed on its own context, waits a limited time for
 * answers under way, then stops and joins the threads.
 */
#include "uihost/server/host_http_server.h"

#include <boost/asio/post.hpp>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <system_error>

#include "vorn/console.h"

namespace vorn::uihost {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

/// Asio opens descriptors without close-on-exec; nothing the host starts
/// should keep its port or its clients' connections.
void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

}  // namespace

HostHttpServer::HostHttpServer(RequestGate gate, Dispatch dispatch, Dispatch dispatchBatch) {
  shared_.gate = std::move(gate);
  shared_.dispatch = std::move(dispatch);
  shared_.dispatchBatch = std::move(dispatchBatch);
  for (std::size_t i = 0; i < kIoThreads; ++i) contexts_.push_back(std::make_unique<asio::io_context>(1));
  acceptor_ = std::make_unique<tcp::acceptor>(*contexts_[0]);
  acceptRetry_ = std::make_unique<asio::steady_timer>(*contexts_[0]);
}

HostHttpServer::~HostHttpServer() { stopThreads(); }

// Must not run on an I/O thread, which would then join itself. Clearing the list lets the
// destructor call this again after finish().
void HostHttpServer::stopThreads() {
  for (auto& context : contexts_) context->stop();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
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
  // With port 0 the system picks the port, so the gate takes the real one: asked for 0 and given
  // 40123, port() gives 40123.
  if (!ec) shared_.gate.port = acceptor_->local_endpoint(ec).port();
  if (ec) {
    acceptor_->close();
    return ec.message();
  }
  return {};
}

std::string HostHttpServer::start() {
  acceptNext();
  // Each context runs until stopped, also while it has nothing to do.
  for (auto& context : contexts_) {
    try {
      threads_.emplace_back([&context, work = asio::make_work_guard(*context)] { context->run(); });
    } catch (const std::system_error& failure) {
      // Threads started before the failure must be joined, since destroying a joinable std::thread
      // ends the process.
      stopThreads();
      return failure.what();
    }
  }
  return {};
}

void HostHttpServer::acceptNext() {
  asio::io_context& lane = *contexts_[nextContext_];
  acceptor_->async_accept(lane, [this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;  // finish() closed the acceptor
    if (ec) {
      // Out of descriptors, say: the connection stays in the backlog, so an
      // immediate retry would fail again at once. Try again shortly.
      if (!acceptFailing_) vorn::printErr("uihost: cannot accept a connection: " + ec.message());
      acceptFailing_ = true;
      acceptRetry_->expires_after(kAcceptRetryDelay);
      acceptRetry_->async_wait([this](boost::system::error_code waited) {
        // A cancelled wait reports an error and arms no further accept.
        if (!waited) acceptNext();
      });
      return;
    }
    acceptFailing_ = false;
    closeOnExec(socket.native_handle());
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // With four contexts the sockets go to 0, 1, 2, 3, then 0 again; a refused one takes its turn
    // too.
    nextContext_ = (nextContext_ + 1) % contexts_.size();
    if (shared_.openConnections.load() >= kMaxConnections) {
      refuseAndClose(std::move(socket), closingResponse(503));
    } else {
      startConnection(std::move(socket), shared_);
    }
    acceptNext();
  });
}

void HostHttpServer::finish(int millis) {
  // Asio's acceptor and timer must not be used from two threads at once, so they are closed and
  // cancelled on the context whose handlers use them.
  asio::post(*contexts_[0], [this] {
    boost::system::error_code ignored;
    acceptor_->close(ignored);
    acceptRetry_->cancel();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (shared_.answersInFlight.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stopThreads();
}

}  // namespace vorn::uihost
