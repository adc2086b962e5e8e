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

#include "support/request_script.h"

namespace vorn::test {

/// The record and the script (RequestScript) are those of HTTP requests; a
/// responder runs on a server thread, possibly on several at once.
class FakeHost : public RequestScript {
 public:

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

  /// TCP connections accepted so far.
  std::size_t connectionCount() const;

 private:
  void warmUp();

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vorn::test
