#include "transport/http_client.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "transport/answer_reader.h"
#include "transport/kept_connection.h"

namespace vorn {
namespace {

constexpr const char* kUserAgent = "vorn-qt-example/1.0";
// Idle connections beyond this many are closed on release instead of kept.
constexpr std::size_t kMaxIdleConnections = 64;
// What one receive takes at most.
constexpr std::size_t kReceiveChunk = 16384;

/// The parts of an "http://authority/path" address that a request names.
struct HttpTarget {
  std::string authority;  ///< "127.0.0.1:8000"
  std::string path;       ///< "/syncCallIntoLocal"
};

std::optional<HttpTarget> splitHttpUrl(const std::string& url) {
  constexpr std::string_view kScheme = "http://";
  if (url.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  const std::size_t slash = url.find('/', kScheme.size());
  HttpTarget target;
  target.authority = url.substr(kScheme.size(), slash - kScheme.size());
  target.path = slash == std::string::npos ? std::string("/") : url.substr(slash);
  if (target.authority.empty()) return std::nullopt;
  return target;
}

// The request's head as libcurl wrote it for a POST of these fields, our
// headers included: only "Content-Type: text" and the Authorization line.
std::string requestHead(const HttpTarget& target, const std::string& authorization, std::size_t bodyBytes) {
  std::string head;
  head.reserve(200 + target.path.size() + target.authority.size() + authorization.size());
  head += "POST ";
  head += target.path;
  head += " HTTP/1.1\r\nHost: ";
  head += target.authority;
  head += "\r\nUser-Agent: ";
  head += kUserAgent;
  head += "\r\nAccept: */*\r\nAccept-Encoding: gzip\r\nContent-Type: text\r\n";
  if (!authorization.empty()) {
    head += authorization;
    head += "\r\n";
  }
  head += "Content-Length: ";
  head += std::to_string(bodyBytes);
  head += "\r\n\r\n";
  return head;
}

struct ConnectionPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<KeptConnection>> idle;
};

ConnectionPool& pool() {
  // Never destroyed: detached callback threads may still post while the
  // process ends.
  static ConnectionPool* instance = new ConnectionPool;
  return *instance;
}

std::unique_ptr<KeptConnection> acquireConnection() {
  {
    std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().idle.empty()) {
      std::unique_ptr<KeptConnection> connection = std::move(pool().idle.back());
      pool().idle.pop_back();
      return connection;
    }
  }
  return std::make_unique<KeptConnection>();
}

void releaseConnection(std::unique_ptr<KeptConnection> connection) {
  std::lock_guard<std::mutex> lock(pool().mutex);
  if (pool().idle.size() < kMaxIdleConnections) pool().idle.push_back(std::move(connection));
  // else: it closes when `connection` goes out of scope
}

/// What one exchange on one connection came to.
struct Exchange {
  Status outcome;
  long status = 0;
  std::string body;
  bool nothingArrived = false;  ///< not a byte of an answer: a closed kept connection, say
  bool keepConnection = false;
};

std::string systemText(std::string_view what, int error) {
  return std::string(what) + std::strerror(error);
}

Exchange exchangeOn(const KeptConnection& connection, const std::string& head, std::string_view body) {
  Exchange exchange;
  if (const int error = connection.send(head, body); error != 0) {
    exchange.nothingArrived = true;
    exchange.outcome = Status::unavailable(curlErrorText(CURLE_SEND_ERROR, systemText("Send failure: ", error)));
    return exchange;
  }
  AnswerReader reader(kMaxAnswerBytes);
  auto chunk = std::make_unique<char[]>(kReceiveChunk);
  AnswerState state = AnswerState::NeedMore;
  int receiveError = 0;
  while (state == AnswerState::NeedMore) {
    const ssize_t n = connection.receive(chunk.get(), kReceiveChunk);
    if (n > 0) {
      state = reader.feed(std::string_view(chunk.get(), static_cast<std::size_t>(n)));
    } else if (n == 0) {
      state = reader.end();
    } else {
      receiveError = errno;
      break;
    }
  }
  if (state == AnswerState::Complete) {
    exchange.status = reader.status();
    exchange.body = reader.takeBody();
    exchange.keepConnection = reader.connectionReusable();
    return exchange;
  }
  if (reader.tooLarge()) {
    exchange.outcome = Status::tooLarge("the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes");
    return exchange;
  }
  if (reader.headerArrived()) {
    // Broken after its status line: an answer cut short, with what came.
    exchange.status = reader.status();
    exchange.body = reader.takeBody();
    return exchange;
  }
  exchange.nothingArrived = !reader.anyBytes();
  if (receiveError != 0) {
    exchange.outcome =
        Status::unavailable(curlErrorText(CURLE_RECV_ERROR, systemText("Recv failure: ", receiveError)));
  } else if (!reader.anyBytes()) {
    exchange.outcome = Status::unavailable(curlErrorText(CURLE_GOT_NOTHING, "Empty reply from server"));
  } else {
    exchange.outcome = Status::unavailable(curlErrorText(CURLE_WEIRD_SERVER_REPLY, reader.failure()));
  }
  return exchange;
}

}  // namespace

Status httpPost(const std::string& url, std::string_view body, HttpAnswer* answer,
                const std::string& authorization) {
  answer->status = 0;
  answer->body.clear();
  const std::optional<HttpTarget> target = splitHttpUrl(url);
  if (!target) return Status::unavailable("not an http:// address: " + url);
  const std::string head = requestHead(*target, authorization, body.size());

  std::unique_ptr<KeptConnection> connection = acquireConnection();
  Exchange exchange;
  for (bool firstTry = true;; firstTry = false) {
    const bool kept = connection->usableFor(target->authority);
    if (!kept) {
      if (Status opened = connection->open(target->authority); !opened.ok()) {
        releaseConnection(std::move(connection));
        return opened;
      }
    }
    exchange = exchangeOn(*connection, head, body);
    // A kept connection that the server closed meanwhile took nothing of the
    // request: it goes once more, on a new connection.
    if (kept && firstTry && exchange.nothingArrived) {
      connection->close();
      continue;
    }
    break;
  }
  if (!exchange.keepConnection) connection->close();
  releaseConnection(std::move(connection));
  if (!exchange.outcome.ok()) return exchange.outcome;
  answer->status = exchange.status;
  answer->body = std::move(exchange.body);
  return Status();
}

void closeIdleHttpConnections() {
  std::vector<std::unique_ptr<KeptConnection>> closing;
  {
    std::lock_guard<std::mutex> lock(pool().mutex);
    closing.swap(pool().idle);
  }
  // The connections close here, outside the lock.
}

}  // namespace vorn
