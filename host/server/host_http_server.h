// The host's HTTP/1.1 server on 127.0.0.1: Boost.Beast on Boost.Asio, served
// on the thread of the host's own event loop (the GUI thread). The server's
// one io_context is never run by a thread of its own: its reactor's
// descriptor (readinessDescriptor) becomes readable whenever a socket, a
// timer or a hand-over from another thread is ready, and the host's loop
// then calls serveReady(). So a request is read, handed to the GUI work,
// performed and its answer written in one turn of that loop, with no wake-up
// of another thread; nested loops (a modal dialog, a call waiting for its
// return) serve connections too, as they run the same loop. The GUI work is
// never run inside one of Asio's handlers, only between two of them, so that
// no poll of the io_context runs inside another (Asio miscounts its work
// there, and stops).
//
// Calls wait on each other (a call waits for a ReturnMessage that comes on
// another request, an Exec waits for an Accept), so a pending answer holds
// nothing but its connection: no thread, no timer. Idle kept-alive
// connections close after kIdleLimit, a header must arrive within
// kHeaderLimit of its first byte, and at most kMaxConnections are served at
// once. A new connection must pass the gate with its first request within
// kFirstHeaderLimit; when the slots are full, the oldest connection that
// has not yet passed it gives way to the newcomer (ConnectionSlots), and
// only when every slot holds one that has is the newcomer answered 503 and
// closed. So no other local process can lock the program out.
//
// Refused before a body is read (RequestGate): a request without the launch
// token or with another one (401, when the host has a token), with an Origin
// header or a foreign Host header (403); a body over kMaxBodyBytes (413).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <string>

#include "host/server/http_connection.h"

namespace vorn::uihost {

class HostHttpServer {
 public:
  static constexpr std::size_t kMaxConnections = 256;

  /// `dispatch` runs inside serveReady(), on the serving thread. Make it
  /// before any other thread starts (the reactor's descriptor is found among
  /// the process's new descriptors). `dispatchBatch` serves
  /// /syncBatchIntoLocal; without it that path is 404.
  HostHttpServer(RequestGate gate, Dispatch dispatch, Dispatch dispatchBatch = {});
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
  /// Starts accepting; nothing is served until serveReady() runs. Gives
  /// empty text on success, else the reason (no reactor descriptor found).
  std::string start();
  /// A descriptor that is readable whenever serveReady() has work: watch it
  /// from the serving thread's event loop (level-triggered). -1 when none
  /// was found.
  int readinessDescriptor() const { return reactorFd_; }
  /// Runs whatever is ready (reads, answers, timers, accepts) without
  /// blocking, then hands the requests read to the dispatch, in the order
  /// they came. The serving thread only; may be called again from inside a
  /// dispatch (a nested event loop).
  void serveReady();
  /// Runs what is already queued when called from inside serveReady() (a
  /// dispatch that runs a nested event loop), and nothing otherwise: call it
  /// each time the serving thread's event loop is about to sleep. A read
  /// started inside a dispatch can complete at once, leaving its handler
  /// queued with no descriptor to announce it; without this, a nested loop
  /// would sleep on it (a ReturnMessage that had already arrived, say).
  void serveQueuedWork();
  /// Stops accepting, serves for up to `millis` until the answers already
  /// given are written out. Requests still pending stay unanswered. The
  /// serving thread, outside serveReady().
  void finish(int millis);

 private:
  void acceptNext();
  /// Dispatches the requests read so far, oldest first; false when there
  /// were none.
  bool handOnReceived();
  /// Waits for the next write to the wake-up descriptor, and empties it.
  void awaitWake();

  ConnectionShared shared_;
  std::unique_ptr<boost::asio::io_context> context_;
  int reactorFd_ = -1;  // the context's epoll descriptor
  /// An eventfd in the reactor: written to wake the serving loop for work
  /// posted between its turns (polling leaves Asio's own wake-up unarmed).
  std::unique_ptr<boost::asio::posix::stream_descriptor> wake_;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  /// Spaces out retries when accepting fails (no descriptor left, say).
  std::unique_ptr<boost::asio::steady_timer> acceptRetry_;
  bool acceptFailing_ = false;  // a failure has been reported, none since
};

}  // namespace vorn::uihost
