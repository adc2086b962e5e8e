// One client connection of the host's HTTP/1.1 server, driven by one of the
// server's I/O threads, always the same (Boost.Beast on Boost.Asio). A
// connection costs no thread and no wake-up while it waits: for its next request (up
// to kIdleLimit), or for an answer that the GUI thread gives much later (no
// limit at all: an Exec, a call waiting for its ReturnMessage).
//
// A request's header is checked (RequestGate) before its body is read; a
// refused request gets its status and the connection is closed.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "uihost/server/reply_channel.h"
#include "uihost/server/request_gate.h"

namespace vorn::uihost {

/// Bodies above this size are refused with 413.
inline constexpr std::size_t kMaxBodyBytes = 16u * 1024 * 1024;
/// How long a kept-alive connection may wait for its next request.
inline constexpr std::chrono::seconds kIdleLimit{60};
/// How long a request's header may take once its first byte has come.
inline constexpr std::chrono::seconds kHeaderLimit{10};
/// How long a request's body, or the writing of an answer, may take.
inline constexpr std::chrono::seconds kTransferLimit{60};

/// Hands one /syncCallIntoLocal (or, as the batch dispatch,
/// /syncBatchIntoLocal) body to the GUI thread; the answer comes through the
/// channel, from any thread. Called on I/O threads.
using Dispatch = std::function<void(std::string body, ReplyChannelPtr channel)>;

/// What every connection of one server shares. Outlives the connections:
/// the server keeps it until its I/O threads have ended.
struct ConnectionShared {
  RequestGate gate;
  Dispatch dispatch;
  /// Bodies of /syncBatchIntoLocal; without one, that path is answered 404.
  Dispatch dispatchBatch;
  /// Connections being served (not those being refused and closed).
  std::atomic<int> openConnections{0};
  /// Answers handed over by the GUI thread and not yet written out.
  std::atomic<int> answersInFlight{0};
};

/// Serves requests on `socket` until the peer closes, a limit runs out or a
/// request is refused. On the I/O thread of `socket`'s executor.
void startConnection(boost::asio::ip::tcp::socket socket, ConnectionShared& shared);

/// Writes `response` (a whole HTTP response) and closes `socket`: at once
/// when the peer has sent nothing, else after reading and dropping what it
/// sends for a moment, so that the peer reads the response rather than a
/// reset. On the I/O thread of `socket`'s executor.
void refuseAndClose(boost::asio::ip::tcp::socket socket, std::string response);

/// A whole HTTP/1.1 response with "Connection: close" and no body, or the
/// given one.
std::string closingResponse(int status, const std::string& body = {});

}  // namespace vorn::uihost
