// A scripted stand-in for the GUI host's HTTP side, for tests.
//
// An in-process cpp-httplib server on 127.0.0.1 with a port of its own, so
// that tests can run side by side without port 8000. It records every
// request, answers from a queue of scripted answers (or a responder function
// once the queue is empty), and counts the TCP connections it accepts.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::test {

struct RecordedRequest {
  std::string method;
  std::string path;  ///< such as "/syncCallIntoLocal"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  /// The first header of that name (any letter case), or nullptr.
  const std::string* header(std::string_view name) const;
};

struct FakeAnswer {
  FakeAnswer(std::string body = {}, int status = 200) : body(std::move(body)), status(status) {}

  std::string body;
  int status = 200;
  /// Sent as they are, such as {"Content-Encoding", "gzip"} for a body that
  /// is already compressed.
  std::vector<std::pair<std::string, std::string>> headers;
  /// A text type lets the server compress the body itself when the client
  /// offers gzip; "application/octet-stream" keeps it as given.
  std::string contentType = "text/plain";
};

class FakeHost {
 public:
  /// Works out the answer for one request; runs on a server thread, possibly
  /// on several at once.
  using Responder = std::function<FakeAnswer(const RecordedRequest&)>;

  /// Starts listening on a port of its own; aborts the test program if no
  /// port can be bound. Answers with an empty body until told otherwise.
  FakeHost();
  /// Listens on `port` instead (such as 8000, for tests registered PORT8000).
  explicit FakeHost(int port);
  /// Closes the client's idle connections and stops the server.
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  int port() const;
  /// "http://127.0.0.1:<port>/".
  std::string baseUrl() const;
  /// Points postToHost at this server (setHostBaseUrl).
  void pointClientHere() const;

  /// Answers to give, in order, to the next requests on any path.
  void queueAnswer(FakeAnswer answer);
  void queueAnswers(std::vector<std::string> bodies);
  /// Used when the queue is empty.
  void setResponder(Responder responder);

  /// Every request so far, in the order they arrived.
  std::vector<RecordedRequest> requests() const;
  /// The requests so far on `path` (such as "/syncCallIntoRemoteResponse").
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  /// Waits until at least `count` requests have arrived; false on time-out.
  bool waitForRequests(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  /// TCP connections accepted so far.
  std::size_t connectionCount() const;

 private:
  void warmUp();

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vorn::test
