// The host's HTTP/1.1 server on 127.0.0.1: Boost.Beast on Boost.Asio. A few
// I/O threads, each with an io_context of its own, serve the connections
// (each connection stays on one of them, so it needs no locking) and hand
// call bodies to the GUI thread. One thread would do the work, but on
// loopback the writer of an answer pays for waking its reader, and several
// clients at once are served faster when those writes run side by side.
//
// Calls wait on each other (a call waits for a ReturnMessage that comes on
// another request, an Exec waits for an Accept), so a pending answer holds
// nothing but its connection: no thread, no timer. Idle kept-alive
// connections close after kIdleLimit, a header must arrive within
// kHeaderLimit of its first byte, and at most kMaxConnections are served at
// once; the next is answered 503 and closed.
//
// Refused before a body is read (RequestGate): a request without the launch
// token or with another one (401, when the host has a token), with an Origin
// header or a foreign Host header (403); a body over kMaxBodyBytes (413).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uihost/server/http_connection.h"

namespace vorn::uihost {

class HostHttpServer {
 public:
  static constexpr int kMaxConnections = 256;
  /// I/O threads; the first also accepts.
  static constexpr std::size_t kIoThreads = 4;

  /// `dispatchBatch` serves /syncBatchIntoLocal; without it that path is 404.
  HostHttpServer(RequestGate gate, Dispatch dispatch, Dispatch dispatchBatch = {});
  /// Stops the I/O threads if they still run.
  ~HostHttpServer();
  HostHttpServer(const HostHttpServer&) = delete;
  HostHttpServer& operator=(const HostHttpServer&) = delete;

  /// Binds and listens on 127.0.0.1:`port` (SO_REUSEADDR only, never
  /// SO_REUSEPORT, so a taken port is noticed; backlog SOMAXCONN); port 0
  /// takes a free one. Connections wait in the backlog until start(). Gives
  /// empty text on success, else the reason.
  std::string bind(int port);
  /// The port bound, which the Host header must name.
  int port() const { return shared_.gate.port; }
  /// Starts the I/O threads, which accept and serve. Gives empty text on
  /// success, else the reason.
  std::string start();
  /// Stops accepting, waits up to `millis` for answers already given to be
  /// written out, and stops the I/O threads. Requests still pending stay
  /// unanswered. Any thread but an I/O thread.
  void finish(int millis);

 private:
  void acceptNext();

  void stopThreads();

  ConnectionShared shared_;
  /// One per I/O thread; contexts_[0] holds the acceptor.
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  /// Spaces out retries when accepting fails (no descriptor left, say).
  std::unique_ptr<boost::asio::steady_timer> acceptRetry_;
  bool acceptFailing_ = false;  // a failure has been reported, none since
  std::size_t nextContext_ = 0;  // where the next connection goes
  std::vector<std::thread> threads_;
};

}  // namespace vorn::uihost
