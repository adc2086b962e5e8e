// One client connection of the host's HTTP/1.1 server, driven on the
// server's serving thread (Boost.Beast on Boost.Asio). A
// connection costs no thread and no wake-up while it waits: for its next request (up
// to kIdleLimit), or for an answer that the GUI thread gives much later (no
// limit at all: an Exec, a call waiting for its ReturnMessage).
//
// A request's header is checked (RequestGate) before its body is read; a
// refused request gets its status and the connection is closed. A new
// connection holds its slot loosely (ConnectionSlots) until its first
// request's header has passed the gate, which must happen within
// kFirstHeaderLimit of connecting.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "host/server/connection_slots.h"
#include "host/server/reply_channel.h"
#include "host/server/request_gate.h"

namespace vorn::uihost {

/// Bodies above this size are refused with 413.
inline constexpr std::size_t kMaxBodyBytes = 16u * 1024 * 1024;
/// How long a new connection may take to send its first request's header
/// and pass the gate; one that does not is closed, without an answer.
inline constexpr std::chrono::seconds kFirstHeaderLimit{1};
/// How long a kept-alive connection may wait for its next request.
inline constexpr std::chrono::seconds kIdleLimit{60};
/// How long a request's header may take once its first byte has come.
inline constexpr std::chrono::seconds kHeaderLimit{10};
/// How long a request's body, or the writing of an answer, may take.
inline constexpr std::chrono::seconds kTransferLimit{60};

/// Hands one /syncCallIntoLocal (or, as the batch dispatch,
/// /syncBatchIntoLocal) body to the GUI work; the answer comes through the
/// channel, at once or later, from any thread. Called on the serving thread.
using Dispatch = std::function<void(std::string body, ReplyChannelPtr channel)>;

/// A request read and checked, not yet handed to the GUI work.
struct ReceivedRequest {
  bool batch = false;  // /syncBatchIntoLocal, else /syncCallIntoLocal
  std::string body;
  ReplyChannelPtr channel;
};

/// What every connection of one server shares. Outlives the connections:
/// the server keeps it as long as its io_context.
struct ConnectionShared {
  explicit ConnectionShared(std::size_t maxConnections) : connectionSlots(maxConnections) {}

  RequestGate gate;
  Dispatch dispatch;
  /// Bodies of /syncBatchIntoLocal; without one, that path is answered 404.
  Dispatch dispatchBatch;
  /// Requests read and not yet handed on, in the order they came. The
  /// server hands them to `dispatch` once the handler that read them has
  /// returned, never from inside it: the GUI work runs nested event loops
  /// that serve again, and Asio miscounts its work under polls nested inside
  /// a handler (it comes to think it has none, and stops serving).
  std::deque<ReceivedRequest> received;
  /// Connections being served (not those being refused and closed).
  ConnectionSlots connectionSlots;
  /// Refused connections still being written to or drained.
  std::atomic<int> closingConnections{0};
  /// Answers handed over by the GUI thread and not yet written out.
  std::atomic<int> answersInFlight{0};
  /// Makes the server's descriptor readable, so that work posted from
  /// outside serveReady() (another thread, or the loop between turns) is
  /// served in the loop's next turn. Any thread.
  std::function<void()> wakeServer;
};

/// A connection's socket, bound to the server's own io_context: its
/// operations skip the type-erased executor of tcp::socket.
using ServedSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

/// Serves requests on `socket` until the peer closes, a limit runs out, a
/// request is refused or it gives way to a newer connection. When every slot
/// holds a connection that has shown the token, answers 503 and closes
/// instead. On the serving thread.
void startConnection(ServedSocket socket, ConnectionShared& shared);

/// Writes `response` (a whole HTTP response) and closes `socket`: at once
/// when the peer has sent nothing, else after reading and dropping what it
/// sends for a moment, so that the peer reads the response rather than a
/// reset. Beyond kMaxClosingConnections at once, refused connections are
/// not drained. On the serving thread.
void refuseAndClose(boost::asio::ip::tcp::socket socket, std::string response, ConnectionShared& shared);

/// How many refused connections may linger (be drained) at once; others
/// close as soon as their answer is written, so that refused peers cannot
/// use up the host's descriptors.
inline constexpr int kMaxClosingConnections = 256;

/// A whole HTTP/1.1 response with "Connection: close" and no body, or the
/// given one.
std::string closingResponse(int status, const std::string& body = {});

}  // namespace vorn::uihost
