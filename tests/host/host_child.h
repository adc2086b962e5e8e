// The built uihost run as a child process for tests and benchmarks: started
// with QT_QPA_PLATFORM=offscreen, the test process's own launch token in
// UIHOST_TOKEN (and any extra environment), its standard error collected line
// by line; HTTP calls to 127.0.0.1:8000 that carry that token.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/host_environment.h"

namespace vorn::test {

/// Directory of the built programs: $VORN_BIN_DIR, else the compile-time
/// VORN_BIN_DIR when defined.
std::string builtProgramDir();

/// Waits (up to `timeout`) until 127.0.0.1:8000 can be bound the way the
/// host binds it (SO_REUSEADDR): no listener, and no TIME_WAIT left by a
/// server that did not set SO_REUSEADDR. True when it can.
bool waitForPort8000Free(std::chrono::milliseconds timeout = std::chrono::seconds(90));

/// Waits (up to `timeout`) until 127.0.0.1:8000 accepts a connection.
bool waitUntilPort8000Accepts(std::chrono::milliseconds timeout);

class HostChild {
 public:
  /// Starts `program` (default: builtProgramDir()/uihost) with
  /// hostEnvironment(extraEnvironment, withToken). Does not wait for
  /// readiness.
  explicit HostChild(std::vector<std::string> extraEnvironment = {}, std::string program = {},
                     bool withToken = true);
  /// Kills the child (SIGKILL) if it still runs and reaps it.
  ~HostChild();
  HostChild(const HostChild&) = delete;
  HostChild& operator=(const HostChild&) = delete;

  /// Waits (up to `timeout`) until 127.0.0.1:8000 accepts a connection while
  /// the child runs. False when the child ended or the time ran out.
  bool waitUntilListening(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  /// Waits (up to `timeout`) for the child to end; its exit status, or -1
  /// for a signal, nullopt when it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  /// Lines of standard error so far (without line feeds).
  std::vector<std::string> errorLines() const;
  std::size_t errorLineCount() const;
  /// The number of lines once no new line came for `quiet`: lines the host
  /// wrote before an answer may still be in the pipe when the answer is read.
  std::size_t settledErrorLineCount(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  /// Waits (up to `timeout`) for a line with index >= `from` that satisfies
  /// `match`; gives that line.
  std::optional<std::string> waitForErrorLine(std::size_t from,
                                              const std::function<bool(const std::string&)>& match,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Lines with index >= `from` once no new line came for `quiet`.
  std::vector<std::string> settledErrorLinesFrom(std::size_t from,
                                                 std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

  pid_t pid() const { return child_ ? child_->pid() : -1; }

 private:
  void readErrors(int fd);
  std::unique_ptr<ChildProcess> child_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable newLine_;
  std::vector<std::string> lines_;
  std::chrono::steady_clock::time_point lastLineAt_ = std::chrono::steady_clock::now();
};

/// One POST to http://127.0.0.1:8000/<path> (Content-Type "text"), with
/// "Authorization: Bearer <testHostToken()>" unless `headers` name an
/// Authorization of their own, and a 30-second read limit so that a test can
/// never hang. Gives the status and body, or nullopt when the exchange failed.
struct HttpReply {
  int status = 0;
  std::string body;
};
std::optional<HttpReply> postToPort8000(const std::string& path, const std::string& body,
                                        const std::vector<std::pair<std::string, std::string>>& headers = {});

/// postToPort8000("/syncCallIntoLocal", body).body, or "<no answer>".
std::string callHostText(const std::string& body);

/// Sends `request` (a whole HTTP request; ask for "Connection: close") as it
/// is on a new connection to 127.0.0.1:8000 and reads until the host closes
/// it, for at most ten seconds. Gives the answer's status and body (status 0
/// when no HTTP answer came).
HttpReply rawExchange(const std::string& request);

/// The header line "Authorization: Bearer <testHostToken()>\r\n".
std::string testTokenHeader();

}  // namespace vorn::test
