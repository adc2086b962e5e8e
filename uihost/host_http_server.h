// The host's HTTP/1.1 server on 127.0.0.1: Boost.Beast on Boost.Asio, all
// connections on one I/O thread that hands call bodies to the GUI thread.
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
#include <string>
#include <thread>

#include "uihost/http_connection.h"

namespace vorn::uihost {

class HostHttpServer {
 public:
  static constexpr int kMaxConnections = 256;

  HostHttpServer(RequestGate gate, Dispatch dispatch);
  /// Stops the I/O thread if it still runs.
  ~HostHttpServer();
  HostHttpServer(const HostHttpServer&) = delete;
  HostHttpServer& operator=(const HostHttpServer&) = delete;

  /// Binds and listens on 127.0.0.1:`port` (SO_REUSEADDR only, never
  /// SO_REUSEPORT, so a taken port is noticed; backlog SOMAXCONN).
  /// Connections wait in the backlog until start(). Gives empty text on
  /// success, else the reason.
  std::string bind(int port);
  /// Starts the I/O thread, which accepts and serves. Gives empty text on
  /// success, else the reason.
  std::string start();
  /// Stops accepting, waits up to `millis` for answers already given to be
  /// written out, and stops the I/O thread. Requests still pending stay
  /// unanswered. Any thread but the I/O thread.
  void finish(int millis);

 private:
  void acceptNext();

  ConnectionShared shared_;
  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  /// Spaces out retries when accepting fails (no descriptor left, say).
  boost::asio::steady_timer acceptRetry_{io_};
  bool acceptFailing_ = false;  // a failure has been reported, none since
  std::thread ioThread_;
};

}  // namespace vorn::uihost
