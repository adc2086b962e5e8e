// httpPost over kept connections: a request goes out in one write, a kept
// connection that the server closed is replaced without a word, a request
// that such a connection dropped goes once more on a new one, and interim
// answers are skipped.
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "transport/http_client.h"
#include "support/loopback.h"

namespace vorn {
namespace {

/// What the server does once it has read a request whole: write `reply`, or
/// (nullopt) close the connection without a word.
using Step = std::optional<std::string>;

/// Serves its connections one after another, the n-th by the n-th list of
/// steps, and closes each once its steps are done. Records every request
/// read, and how many bytes the first read of each connection brought.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::vector<Step>> connections) : connections_(std::move(connections)) {
    if (!listener_.listening()) {
      ADD_FAILURE() << "cannot listen";
      return;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    closeIdleHttpConnections();  // a connection still kept would hold the serving thread in its read
    listener_.shutdown();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/" + std::string(path);
  }
  /// Waits until `count` connections have been served and closed.
  void waitUntilClosed(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_.wait(lock, [&] { return closedCount_ >= count; });
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::vector<std::size_t> firstReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firstReads_;
  }

 private:
  void serve() {
    for (const std::vector<Step>& steps : connections_) {
      const int fd = ::accept(listener_.fd(), nullptr, nullptr);
      if (fd < 0) return;
      std::string pending;
      bool first = true;
      for (const Step& step : steps) {
        std::optional<std::string> request = readRequest(fd, pending, first);
        if (!request) break;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(*request);
        }
        if (!step) break;
        if (!test::sendAll(fd, *step)) break;
      }
      ::close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      ++closedCount_;
      closed_.notify_all();
    }
  }

  // One request, head and body (by its Content-Length), from `pending` and
  // the socket.
  std::optional<std::string> readRequest(int fd, std::string& pending, bool& first) {
    char buffer[65536];
    for (;;) {
      const std::size_t headEnd = pending.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::size_t field = pending.find("Content-Length: ");
        const std::size_t length =
            field < headEnd ? std::strtoul(pending.c_str() + field + 16, nullptr, 10) : std::size_t{0};
        if (pending.size() >= headEnd + 4 + length) {
          std::string request = pending.substr(0, headEnd + 4 + length);
          pending.erase(0, request.size());
          return request;
        }
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      if (first) {
        std::lock_guard<std::mutex> lock(mutex_);
        firstReads_.push_back(static_cast<std::size_t>(n));
        first = false;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::vector<std::vector<Step>> connections_;
  test::LoopbackListener listener_{0, 4};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable closed_;
  std::size_t closedCount_ = 0;
  std::vector<std::string> requests_;
  std::vector<std::size_t> firstReads_;
};

std::string okAnswer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class KeptConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { closeIdleHttpConnections(); }
  void TearDown() override { closeIdleHttpConnections(); }

  // One POST; gives its answer's body, or "failed: <reason>".
  static std::string post(const std::string& url, const std::string& body) {
    HttpAnswer answer;
    const Status done = httpPost(url, body, &answer);
    if (!done.ok()) return "failed: " + done.message();
    EXPECT_EQ(answer.status, 200);
    return answer.body;
  }
};

TEST_F(KeptConnectionTest, TheRequestGoesOutInOneWrite) {
  ScriptedServer server({{okAnswer("1")}});
  const std::string body(3000, 'b');
  EXPECT_EQ(post(server.url("syncCallIntoLocal"), body), "1");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(requests[0].size() - body.size()), body);
  EXPECT_EQ(server.firstReads(), std::vector<std::size_t>{requests[0].size()}) << "head and body in one write";
}

TEST_F(KeptConnectionTest, AKeptConnectionTheServerClosedIsReplacedWithoutAWord) {
  ScriptedServer server({{okAnswer("1")}, {okAnswer("2"), okAnswer("3")}});
  EXPECT_EQ(post(server.url("a"), "[1]"), "1");
  server.waitUntilClosed(1);  // as the host closes a connection kept idle too long
  EXPECT_EQ(post(server.url("a"), "[2]"), "2");
  EXPECT_EQ(post(server.url("a"), "[3]"), "3");
  EXPECT_EQ(server.requests().size(), 3u) << "each request sent once";
}

TEST_F(KeptConnectionTest, ARequestAKeptConnectionDroppedGoesOnceMoreOnANewOne) {
  // The server reads the second request and closes without an answer, as a
  // server closing an idle connection just as the request comes may.
  ScriptedServer server({{okAnswer("1"), std::nullopt}, {okAnswer("2")}});
  EXPECT_EQ(post(server.url("a"), "[1]"), "1");
  EXPECT_EQ(post(server.url("a"), "[2]"), "2");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], requests[2]);
}

TEST_F(KeptConnectionTest, ANewConnectionThatDropsTheRequestIsAFailureAndNotTriedAgain) {
  ScriptedServer server({{std::nullopt}, {okAnswer("later")}});
  EXPECT_EQ(post(server.url("a"), "[1]"), "failed: Server returned nothing (no headers, no data): Empty reply from server");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(post(server.url("a"), "[2]"), "later") << "the next exchange opens a new connection";
}

TEST_F(KeptConnectionTest, InterimAnswersAreSkippedAndTheConnectionKept) {
  ScriptedServer server({{"HTTP/1.1 100 Continue\r\n\r\n" + okAnswer("ok"), okAnswer("again")}});
  EXPECT_EQ(post(server.url("a"), "[1]"), "ok");
  EXPECT_EQ(post(server.url("a"), "[2]"), "again");
}

TEST_F(KeptConnectionTest, AnAnswerThatIsNoHttpIsAFailureAndItsConnectionIsNotKept) {
  ScriptedServer server({{std::string("garbage\r\n\r\n")}, {okAnswer("fine")}});
  const std::string failed = post(server.url("a"), "[1]");
  EXPECT_EQ(failed.rfind("failed: Weird server reply: ", 0), 0u) << failed;
  EXPECT_EQ(post(server.url("a"), "[2]"), "fine");
}

TEST_F(KeptConnectionTest, OnlyHttpAddressesAreServed) {
  HttpAnswer answer;
  const Status done = httpPost("https://127.0.0.1:1/a", "[]", &answer);
  EXPECT_EQ(done.code(), Status::Code::Unavailable);
  EXPECT_EQ(done.message(), "not an http:// address: https://127.0.0.1:1/a");
}

}  // namespace
}  // namespace vorn
