// Connections that hold the host's port without using it cost the program
// nothing: with thousands of idle connections and hundreds that send their
// header a byte at a time, the program's kept-alive connection is answered
// at once; a crowd without the token that holds and reopens hundreds of
// connections never keeps the program's new connections out; only when
// every slot holds a connection that showed the token do newcomers get 503;
// a header that does not arrive is cut off after its limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host_session.h"
#include "support/connection_crowd.h"
#include "support/loopback.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

/// Connects to 127.0.0.1:8000 without sending anything; -1 on failure.
int connectIdle() { return connectToLoopback(8000); }

/// Open descriptors that close with the test.
struct Sockets {
  std::vector<int> fds;
  ~Sockets() { closeAll(); }
  void closeAll() {
    for (int fd : fds) ::close(fd);
    fds.clear();
  }
};

/// Lets this process (and the host it starts) hold a few thousand sockets.
bool raiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

class IdleConnectionsTest : public HostSessionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiseOpenFileLimit(4096)) << "needs 4096 open files";
    HostSessionTest::SetUp();
  }
};

TEST_F(IdleConnectionsTest, TheProgramsConnectionIsServedAtOnceWhileThousandsIdle) {
  // The program's connection, kept alive from before the crowd came.
  httplib::Client program("127.0.0.1", 8000);
  program.set_keep_alive(true);
  program.set_read_timeout(30, 0);
  program.set_default_headers({{"Authorization", "Bearer " + testHostToken()}});
  auto made = program.Post("/syncCallIntoLocal", staticCall("widgets.NewQLabel2", {"0", nullptr, 0}).dump(), "text");
  ASSERT_TRUE(made);
  const auto label = objectOf(json::parse(made->body, nullptr, false), "widgets.QLabel");

  Sockets slow, idle;
  for (int i = 0; i < 300; ++i) {
    const int fd = connectIdle();
    ASSERT_GE(fd, 0);
    ::send(fd, "POST /syncCallIntoLocal HTTP/1.1\r\nHo", 37, MSG_NOSIGNAL);
    slow.fds.push_back(fd);
  }
  for (int i = 0; i < 2000; ++i) {
    const int fd = connectIdle();
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.fds.push_back(fd);
  }

  // Bound from the issue: a SetText within 50 ms; the best of a few counts,
  // so that one unlucky scheduling on a busy machine does not decide.
  auto best = std::chrono::steady_clock::duration::max();
  for (int i = 1; i <= 5; ++i) {
    const auto started = std::chrono::steady_clock::now();
    auto answer = program.Post("/syncCallIntoLocal",
                               methodCall(label, "widgets.QLabel", "SetText", {std::to_string(i)}).dump(), "text");
    best = std::min(best, std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(answer) << "the program's connection was dropped";
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "null");
  }
  EXPECT_LT(best, 50ms) << std::chrono::duration_cast<std::chrono::microseconds>(best).count() << " us";

  // The crowd has not shown the token: a newcomer of the program is served.
  const std::string request = "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nConnection: close\r\n" +
                              testTokenHeader() + "Content-Length: 2\r\n\r\n[]";
  EXPECT_EQ(rawExchange(request).status, 200);
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "5");
}

/// A kept-alive request with the token, answered without the GUI thread.
const std::string& keptAliveRequest() {
  static const std::string request =
      "POST /asyncCallIntoRemoteResponse HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n" + testTokenHeader() +
      "Content-Length: 0\r\n\r\n";
  return request;
}

/// Sends `request` on `fd` and gives the status of the bodiless answer, 0
/// when the connection ended first.
int statusOn(int fd, const std::string& request) {
  if (!sendAll(fd, request)) return 0;
  std::string answer;
  char buffer[1024];
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

TEST_F(IdleConnectionsTest, ACrowdWithoutTheTokenNeverLocksTheProgramOut) {
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"0", nullptr, 0})), "widgets.QLabel");
  // Another local user: 300 connections (silent, or a header begun and never
  // finished), each reopened as soon as the host closes it.
  for (const std::string greeting : {"", "POST /syncCallIntoLocal HTTP/1.1\r\nHo"}) {
    ConnectionCrowd crowd(8000, 300, greeting);
    ASSERT_EQ(crowd.openedAtStart(), 300u);
    for (int i = 1; i <= 15; ++i) {
      // A new connection each time, as the program opens when its kept one
      // has gone.
      const std::string text = greeting.empty() ? std::to_string(i) : "slow " + std::to_string(i);
      const std::string setText = methodCall(label, "widgets.QLabel", "SetText", {text}).dump();
      const HttpReply reply =
          rawExchange("POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nConnection: close\r\n" +
                      testTokenHeader() + "Content-Length: " + std::to_string(setText.size()) + "\r\n\r\n" +
                      setText);
      ASSERT_EQ(reply.status, 200) << "call " << i << " of the program was turned away";
      EXPECT_EQ(reply.body, "null");
      EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), text);
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_GE(crowd.closedByServer(), 44u + 15u) << "the crowd's connections gave way";
  }
}

TEST_F(IdleConnectionsTest, OnlyConnectionsThatShowedTheTokenFillTheSlotsAndThenNewcomersGet503) {
  // The host serves at most 256 connections.
  Sockets kept;
  for (int i = 0; i < 256; ++i) {
    const int fd = connectIdle();
    ASSERT_GE(fd, 0);
    kept.fds.push_back(fd);
    ASSERT_EQ(statusOn(fd, keptAliveRequest()), 200) << "connection " << i;
  }
  const std::string request = "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nConnection: close\r\n" +
                              testTokenHeader() + "Content-Length: 2\r\n\r\n[]";
  EXPECT_EQ(rawExchange(request).status, 503);
  {
    // Newcomers without the token do not displace them.
    ConnectionCrowd crowd(8000, 100);
    std::this_thread::sleep_for(1500ms);
  }
  for (std::size_t i = 0; i < kept.fds.size(); ++i) {
    EXPECT_EQ(statusOn(kept.fds[i], keptAliveRequest()), 200) << "kept connection " << i;
  }

  // Once they leave, newcomers are served again.
  kept.closeAll();
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((status = rawExchange(request).status) != 200 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(IdleConnectionsTest, AFirstHeaderThatDoesNotArriveIsCutOffWithinASecond) {
  const int fd = connectIdle();
  ASSERT_GE(fd, 0);
  timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const auto started = std::chrono::steady_clock::now();
  ::send(fd, "POST /syncCallIntoLocal HTTP/1.1\r\n", 34, MSG_NOSIGNAL);
  char byte = 0;
  const ssize_t got = ::recv(fd, &byte, 1, 0);
  const auto waited = std::chrono::steady_clock::now() - started;
  ::close(fd);
  EXPECT_EQ(got, 0) << "the host closes the connection without an answer";
  EXPECT_GE(waited, 900ms);
  EXPECT_LT(waited, 5s);
}

TEST_F(IdleConnectionsTest, ALaterHeaderThatDoesNotArriveIsCutOffAfterItsLimit) {
  const int fd = connectIdle();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(statusOn(fd, keptAliveRequest()), 200) << "the connection has shown the token";
  timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const auto started = std::chrono::steady_clock::now();
  ::send(fd, "POST /syncCallIntoLocal HTTP/1.1\r\n", 34, MSG_NOSIGNAL);
  char byte = 0;
  const ssize_t got = ::recv(fd, &byte, 1, 0);
  const auto waited = std::chrono::steady_clock::now() - started;
  ::close(fd);
  EXPECT_EQ(got, 0) << "the host closes the connection without an answer";
  EXPECT_GE(waited, 9s);
  EXPECT_LT(waited, 20s);
}

}  // namespace
}  // namespace vorn::test
