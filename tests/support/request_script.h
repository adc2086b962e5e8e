// What a stand-in host was asked and what it answers, whichever way requests
// reach it: over HTTP (FakeHost) or in process (FakeHostLink).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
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

/// Works out the answer for one request; may run on several threads at once.
using Responder = std::function<FakeAnswer(const RecordedRequest&)>;

/// The record of requests and the script of answers. Thread-safe.
class RequestScript {
 public:
  /// Records `request` and gives its answer: the next queued one, else what
  /// the responder gives (run on the calling thread, without the lock, so
  /// that it may block or post itself), else an empty body.
  FakeAnswer answer(RecordedRequest request);

  /// Answers to give, in order, to the next requests on any path.
  void queueAnswer(FakeAnswer answer);
  void queueAnswers(std::vector<std::string> bodies);
  /// Used when the queue is empty.
  void setResponder(Responder responder);

  /// Every request so far, in the order they arrived.
  std::vector<RecordedRequest> requests() const;
  /// The requests so far on `path` (such as "/syncCallIntoRemoteResponse").
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  /// The bodies of requestsTo(`path`), in order.
  std::vector<std::string> bodiesTo(std::string_view path) const;
  /// Waits until at least `count` requests have arrived; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::deque<FakeAnswer> queue_;
  Responder responder_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace vorn::test
