#include "host/server/http_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "host/server/answer_head.h"
#include "host/server/request_reader.h"
#include "host/server/serving_scope.h"
#include "protocol/protocol_constants.h"
#include "vorn/console.h"

namespace vorn::uihost {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// True when `path` is "/" followed by `endpoint`.
bool isEndpoint(std::string_view path, std::string_view endpoint) {
  return path.size() == endpoint.size() + 1 && path.front() == '/' && path.substr(1) == endpoint;
}

/// How long a refused connection is drained before it is closed anyway,
/// and how much of what the peer still sends is read and dropped.
constexpr std::chrono::seconds kLingerLimit{2};
constexpr std::size_t kMaxLingerBytes = 2 * kMaxBodyBytes;
/// How much one read of a connection takes at most.
constexpr std::size_t kReadBytes = 16384;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

/// A refused connection on its way out: writes its response, shuts down its
/// sending side and reads until the peer closes, the time is up or enough
/// has been dropped.
class ClosingConnection : public std::enable_shared_from_this<ClosingConnection> {
 public:
  /// `peerStillSending`: the peer is known to send more (a body to come).
  ClosingConnection(tcp::socket socket, std::string response, bool peerStillSending, ConnectionShared& shared)
      : stream_(std::move(socket)),
        response_(std::move(response)),
        peerStillSending_(peerStillSending),
        shared_(shared),
        mayLinger_(++shared.closingConnections <= kMaxClosingConnections) {}
  ~ClosingConnection() { --shared_.closingConnections; }
  ClosingConnection(const ClosingConnection&) = delete;
  ClosingConnection& operator=(const ClosingConnection&) = delete;

  void start() {
    stream_.expires_after(kLingerLimit);
    asio::async_write(stream_, asio::buffer(response_),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
  }

 private:
  void onWritten(beast::error_code ec) {
    if (ec) return;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (!mayLinger_) return;
    // Nothing unread: closing now sends a plain FIN, never a reset.
    if (!peerStillSending_ && stream_.socket().available(ignored) == 0 && !ignored) return;
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->dropped_ += n;
      if (ec || self->dropped_ > kMaxLingerBytes) return;
      self->drain();
    });
  }

  beast::tcp_stream stream_;
  std::string response_;
  const bool peerStillSending_;
  ConnectionShared& shared_;
  const bool mayLinger_;  // few enough others linger: drain the peer before closing
  std::array<char, 16384> scratch_{};
  std::size_t dropped_ = 0;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(ServedSocket socket, ConnectionShared& shared)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), shared_(shared) {}
  ~HttpConnection() {
    if (ticket_) shared_.connectionSlots.release(*ticket_);
  }
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  /// Takes a slot and serves, or answers 503 when no slot can be had.
  void start() {
    ticket_ = shared_.connectionSlots.take([weak = weak_from_this(), executor = socket_.get_executor()] {
      asio::post(executor, [weak] {
        if (const auto self = weak.lock()) self->giveWay();
      });
    });
    if (!ticket_) return refuseAndClose(std::move(socket_), closingResponse(503), shared_);
    // Answers are first written without waiting (most fit the socket's
    // buffer at once); only what does not fit waits for the socket.
    beast::error_code ignored;
    socket_.non_blocking(true, ignored);
    awaitRequest();
  }

  void awaitRequest() {
    parser_.reset();
    parser_.emplace(head_);
    // The body's limit is set once the header has passed the gate, so that
    // a request without the token learns nothing but 401.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    gatePassed_ = false;
    headerTimed_ = false;
    // Until it has shown the token, a connection has kFirstHeaderLimit from
    // its start: this is its first request.
    setDeadline(Clock::now() + (vouched_ ? kIdleLimit : kFirstHeaderLimit));
    parseBuffered();  // the next request may have come with the last one
  }

 private:
  using Clock = std::chrono::steady_clock;

  void readMore() {
    socket_.async_read_some(buffer_.prepare(kReadBytes),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->closeNow();  // closed, reset, or cut off by the timer
                              self->buffer_.commit(n);
                              self->parseBuffered();
                            });
  }

  /// Parses what has been read; reads more, refuses, or serves.
  void parseBuffered() {
    while (!parser_->is_done()) {
      if (buffer_.size() == 0) return awaitMore();
      beast::error_code ec;
      buffer_.consume(parser_->put(buffer_.data(), ec));
      if (ec == http::error::need_more) return awaitMore();
      if (ec) return refuseMalformed(ec);
      if (parser_->is_header_done() && !gatePassed_ && !passGate()) return;
    }
    serve();
  }

  /// Reads on; a header that has begun but did not come whole in one read
  /// must be complete within kHeaderLimit (a first one within its shorter
  /// limit already). Most requests come whole, and so cost no timer update.
  void awaitMore() {
    if (vouched_ && !headerTimed_ && !parser_->is_header_done() && (parser_->got_some() || buffer_.size() > 0)) {
      headerTimed_ = true;
      setDeadline(Clock::now() + kHeaderLimit);
    }
    readMore();
  }

  /// Checks the header before any of the body is parsed. False when the
  /// request was refused, or when parsing goes on once "100 Continue" has
  /// been written.
  bool passGate() {
    gatePassed_ = true;
    const RequestHead& head = parser_->head();
    const RequestCredentials credentials{head.host.view(), head.origin.view(), head.authorization.view()};
    if (const int status = refusalStatus(shared_.gate, credentials); status != 0) {
      refuse(status, status == 403 ? "forbidden\n" : "");
      return false;
    }
    const bool firstPass = !vouched_;
    if (firstPass) {
      vouched_ = true;
      shared_.connectionSlots.vouch(*ticket_);
    }
    const std::string_view path = head.path();
    if (isEndpoint(path, protocol::kCallEndpoint)) {
      target_ = Target::Call;
    } else if (isEndpoint(path, protocol::kBatchEndpoint) && shared_.dispatchBatch) {
      target_ = Target::Batch;
    } else if (isEndpoint(path, protocol::kSyncResultEndpoint) ||
               isEndpoint(path, protocol::kAsyncResultEndpoint)) {
      target_ = Target::CallbackResult;
    } else {
      refuse(404);
      return false;
    }
    if (head.method != http::verb::post) {
      refuse(405);
      return false;
    }
    if (const auto length = parser_->content_length(); length && *length > kMaxBodyBytes) {
      refuse(413);
      return false;
    }
    parser_->body_limit(kMaxBodyBytes);  // for a chunked body
    parser_->eager(true);
    setDeadline(Clock::now() + kTransferLimit);
    // The first header's short limit no longer applies: moved once, so that
    // a kept connection is not woken a second after it came.
    if (firstPass) arm(deadline_);
    const auto expect = head.expect.view();
    if (expect && iequals(*expect, "100-continue") && !parser_->is_done() && buffer_.size() == 0) {
      asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec) return self->closeNow();
                          self->parseBuffered();
                        });
      return false;
    }
    return true;
  }

  void serve() {
    RequestHead& request = parser_->head();
    keepAlive_ = request.keepAlive();
    version_ = request.version;
    if (target_ == Target::CallbackResult) {
      // Results of callables asked for by an "async:" line: the host's
      // signals want none, so they are taken and dropped.
      return answer(std::string(), "text/plain", false);
    }
    // No limit while the GUI thread works on the answer: it may come much later.
    deadline_ = Clock::time_point::max();
    auto channel = std::make_shared<ReplyChannel>(
        [self = shared_from_this(),
         executor = socket_.get_executor()](std::string text) mutable {
          ++self->shared_.answersInFlight;
          // Written at once when answered while the server serves (the usual
          // case: in the same turn as the request was read); otherwise, from
          // another thread say, in the serving loop's next turn.
          if (servingOnThisThread(self->shared_)) return self->answer(std::move(text), "application/json", true);
          ConnectionShared& shared = self->shared_;
          asio::post(executor, [self = std::move(self), text = std::move(text)]() mutable {
            self->answer(std::move(text), "application/json", true);
          });
          shared.wakeServer();
        });
    shared_.received.push_back({target_ == Target::Batch, std::move(request.body), std::move(channel)});
  }

  void answer(std::string body, std::string_view contentType, bool counted) {
    writeOkAnswerHead(answerHead_, version_, keepAlive_, contentType, body.size());
    answerBody_ = std::move(body);
    setDeadline(Clock::now() + kTransferLimit);
    const std::array<asio::const_buffer, 2> whole{asio::buffer(answerHead_), asio::buffer(answerBody_)};
    // One send of head and body; the rest, if the socket took only part,
    // once it can take more.
    beast::error_code ec;
    const std::size_t sent = socket_.write_some(whole, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {};
    beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(whole);
    rest.consume(sent);
    if (ec || beast::buffer_bytes(rest) == 0) {
      // Carried on at once when nothing more was read: waiting for the next
      // request only starts a read, which runs no handler here. A request
      // already read waits for a handler of its own, so that answers to
      // requests sent together (callback results) do not recurse.
      if (buffer_.size() == 0) return answerWritten(ec, counted);
      return asio::post(socket_.get_executor(), [self = shared_from_this(), counted, ec] {
        self->answerWritten(ec, counted);
      });
    }
    asio::async_write(socket_, rest, [self = shared_from_this(), counted](beast::error_code failed, std::size_t) {
      self->answerWritten(failed, counted);
    });
  }

  void answerWritten(beast::error_code ec, bool counted) {
    if (counted) --shared_.answersInFlight;
    std::string().swap(answerBody_);  // a large answer's memory goes back at once
    if (ec) return closeNow();
    if (!keepAlive_) {
      beast::error_code ignored;
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
      return closeNow();
    }
    awaitRequest();
  }

  /// A request that cannot be parsed: 413 for a declared length over the
  /// limit, 431 for an oversized header, 400 for anything else.
  void refuseMalformed(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(413);
    refuse(ec == http::error::header_limit ? 431 : 400);
  }

  void refuse(int status, const std::string& body = {}) {
    timer_.cancel();
    // A batch refused for its size is none of its calls: say so, since the
    // program may never read the status.
    if (status == 413 && gatePassed_ && target_ == Target::Batch) {
      printErr("uihost: batch refused: the body is over " + std::to_string(kMaxBodyBytes) + " bytes");
    }
    std::make_shared<ClosingConnection>(std::move(socket_), closingResponse(status, body), !parser_->is_done(),
                                        shared_)
        ->start();
  }

  /// A newer connection takes this one's slot: it closes, unless it has
  /// shown the token since it was chosen.
  void giveWay() {
    if (!vouched_) closeNow();
  }

  void closeNow() {
    beast::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
  }

  // One timer per connection, moved only when it goes off or when a nearer
  // deadline comes: a request on a busy connection costs no timer update.
  void setDeadline(Clock::time_point deadline) {
    deadline_ = deadline;
    if (deadline < armedFor_) arm(deadline);
  }

  void arm(Clock::time_point at) {
    armedFor_ = at;
    timer_.expires_at(at);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) { self->onTimer(ec); });
  }

  void onTimer(beast::error_code ec) {
    if (ec == asio::error::operation_aborted) return;  // moved, or the connection closed
    armedFor_ = Clock::time_point::max();
    if (deadline_ == Clock::time_point::max()) return;  // an answer is pending: no limit
    if (Clock::now() >= deadline_) return closeNow();   // idle, or a header or body too slow
    arm(deadline_);
  }

  enum class Target { Call, Batch, CallbackResult };

  ServedSocket socket_;
  asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, asio::io_context::executor_type> timer_;
  ConnectionShared& shared_;
  beast::flat_buffer buffer_;
  RequestHead head_;  // before parser_, which fills it
  std::optional<RequestReader> parser_;
  std::string answerHead_;  // the answer being written: its status line and header,
  std::string answerBody_;  // and its body
  Clock::time_point deadline_ = Clock::time_point::max();  // when the current wait runs out
  Clock::time_point armedFor_ = Clock::time_point::max();  // when the timer goes off
  bool headerTimed_ = false;     // the current header runs against kHeaderLimit
  bool gatePassed_ = false;      // the current request's header was checked
  Target target_ = Target::Call;
  std::optional<ConnectionSlots::Ticket> ticket_;  // its slot; none when refused for want of one
  bool vouched_ = false;         // a request of this connection has passed the gate
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

}  // namespace

void startConnection(ServedSocket socket, ConnectionShared& shared) {
  std::make_shared<HttpConnection>(std::move(socket), shared)->start();
}

void refuseAndClose(tcp::socket socket, std::string response, ConnectionShared& shared) {
  std::make_shared<ClosingConnection>(std::move(socket), std::move(response), false, shared)->start();
}

std::string closingResponse(int status, const std::string& body) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace vorn::uihost
