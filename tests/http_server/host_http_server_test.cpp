// The host's HTTP server, served by a loop thread as the host's GUI thread
// serves it, with a stand-in for the GUI work: answers given at once, later
// or from another thread reach their connections, a pending answer
// blocks nobody else, answers already given are written out at the end, and
// an answer that nobody gives is null rather than a hang; connections that
// do not show the token give way to the program's, never the reverse.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/connection_crowd.h"
#include "support/loopback.h"
#include "host/server/host_http_server.h"

namespace vorn::uihost {
namespace {

using namespace std::chrono_literals;

/// The GUI thread's part: takes each body with its channel, in order.
class StandInGui {
 public:
  void take(std::string body, ReplyChannelPtr channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({std::move(body), std::move(channel)});
    arrived_.notify_all();
  }
  /// The next call within 10 s; an empty channel when none came.
  std::pair<std::string, ReplyChannelPtr> next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, 10s, [this] { return !calls_.empty(); })) return {};
    auto call = std::move(calls_.front());
    calls_.pop_front();
    return call;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<std::string, ReplyChannelPtr>> calls_;
};

/// Sends `request` on `fd` and reads one answer without a body: its status
/// line and header; empty when the connection ended first.
std::string exchangeOn(int fd, const std::string& request) {
  if (!test::sendAll(fd, request)) return {};
  std::string answer;
  char buffer[1024];
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class HostHttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.bind(0), "");
    ASSERT_EQ(server.start(), "");
    ASSERT_GE(server.readinessDescriptor(), 0);
    serving = std::thread([this] {
      // As the host's event loop does: wait for the descriptor, then serve.
      pollfd ready{server.readinessDescriptor(), POLLIN, 0};
      while (!stopServing) {
        if (::poll(&ready, 1, 20) > 0) server.serveReady();
      }
    });
  }

  /// Ends the loop thread; the test's thread serves from then on.
  void stopLoop() {
    stopServing = true;
    if (serving.joinable()) serving.join();
  }

  std::unique_ptr<httplib::Client> client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);  // as the program's libcurl does
    c->set_read_timeout(10, 0);
    c->set_default_headers({{"Authorization", "Bearer " + kToken}});
    return c;
  }

  /// A kept-alive request that the server answers without the GUI thread.
  std::string tokenedRequest() const {
    return "POST /asyncCallIntoRemoteResponse HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
           "\r\nAuthorization: Bearer " + kToken + "\r\nContent-Length: 0\r\n\r\n";
  }

  /// Answers every call with its body in brackets until the test ends.
  void answerCallsInBackground() {
    answering = std::thread([this] {
      while (!stopAnswering) {
        auto [body, channel] = gui.next();
        if (channel) channel->answer("[" + body + "]");
      }
    });
  }

  void TearDown() override {
    stopAnswering = true;
    if (answering.joinable()) {
      client()->Post("/syncCallIntoLocal", "last", "text");  // wakes the answering thread
      answering.join();
    }
    stopLoop();
  }

  const std::string kToken = std::string(64, 'c');
  std::atomic<bool> stopAnswering{false};
  std::thread answering;
  std::atomic<bool> stopServing{false};
  std::thread serving;
  StandInGui gui;
  /// When set, serves calls on the loop thread itself, as the host does.
  std::function<void(std::string body, ReplyChannelPtr channel)> serveOnLoop;
  HostHttpServer server{RequestGate{kToken, 0}, [this](std::string body, ReplyChannelPtr channel) {
                          if (serveOnLoop) return serveOnLoop(std::move(body), std::move(channel));
                          gui.take(std::move(body), std::move(channel));
                        }};
};

TEST_F(HostHttpServerTest, APendingAnswerHoldsOnlyItsOwnConnection) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "first", "text"); });
  auto [firstBody, first] = gui.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(firstBody, "first");

  // While the first waits, a second connection is served.
  auto other = client();
  auto second = std::async(std::launch::async, [&] { return other->Post("/syncCallIntoLocal", "second", "text"); });
  auto [secondBody, secondChannel] = gui.next();
  ASSERT_TRUE(secondChannel);
  std::thread([channel = secondChannel] { channel->answer("2"); }).join();
  auto secondReply = second.get();
  ASSERT_TRUE(secondReply);
  EXPECT_EQ(secondReply->body, "2");
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "the first still waits";

  first->answer("1");
  first->answer("ignored");  // only the first answer counts
  auto firstReply = waiting.get();
  ASSERT_TRUE(firstReply);
  EXPECT_EQ(firstReply->status, 200);
  EXPECT_EQ(firstReply->body, "1");
  EXPECT_EQ(firstReply->get_header_value("Content-Type"), "application/json");
}

TEST_F(HostHttpServerTest, ManyClientsAtOnceEachGetTheirOwnAnswer) {
  std::thread answering([&] {
    for (int i = 0; i < 8 * 100; ++i) {
      auto [body, channel] = gui.next();
      if (!channel) return;
      channel->answer("[" + body + "]");
    }
  });
  std::vector<std::future<int>> clients;
  for (int t = 0; t < 8; ++t) {
    clients.push_back(std::async(std::launch::async, [&, t] {
      auto c = client();
      int right = 0;
      for (int i = 0; i < 100; ++i) {
        const std::string body = std::to_string(t) + "." + std::to_string(i);
        auto reply = c->Post("/syncCallIntoLocal", body, "text");
        if (reply && reply->body == "[" + body + "]") ++right;
      }
      return right;
    }));
  }
  for (auto& c : clients) EXPECT_EQ(c.get(), 100);
  answering.join();
}

TEST_F(HostHttpServerTest, ACallServedOnTheLoopIsAnsweredInTheSameTurn) {
  serveOnLoop = [](std::string body, ReplyChannelPtr channel) { channel->answer("<" + body + ">"); };
  auto c = client();
  for (int i = 0; i < 50; ++i) {
    auto reply = c->Post("/syncCallIntoLocal", std::to_string(i), "text");
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->body, "<" + std::to_string(i) + ">");
  }
}

TEST_F(HostHttpServerTest, AnAnswerLargerThanTheSocketTakesAtOnceArrivesWholeAndTheConnectionGoesOn) {
  std::string large(8u * 1024 * 1024, ' ');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
  serveOnLoop = [&large](std::string body, ReplyChannelPtr channel) {
    if (body == "large") {
      channel->answer(large);
    } else {
      channel->answer("<" + body + ">");
    }
  };
  auto c = client();
  for (int round = 0; round < 2; ++round) {
    auto reply = c->Post("/syncCallIntoLocal", "large", "text");
    ASSERT_TRUE(reply) << round;
    EXPECT_EQ(reply->body.size(), large.size());
    EXPECT_TRUE(reply->body == large) << "round " << round;
    auto small = c->Post("/syncCallIntoLocal", "small", "text");
    ASSERT_TRUE(small) << round;
    EXPECT_EQ(small->body, "<small>");
  }
}

TEST_F(HostHttpServerTest, RequestsSentTogetherAreEachAnsweredInTurn) {
  serveOnLoop = [](std::string body, ReplyChannelPtr channel) { channel->answer("<" + body + ">"); };
  const int fd = test::connectToLoopback(server.port());
  ASSERT_GE(fd, 0);
  std::string requests;
  for (const char* body : {"one", "two", "three"}) {
    requests += "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nAuthorization: Bearer " + kToken + "\r\nContent-Length: " + std::to_string(std::strlen(body)) +
                "\r\n\r\n" + body;
  }
  ASSERT_TRUE(test::sendAll(fd, requests));
  std::string answers;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (answers.find("<three>") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answers.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto one = answers.find("\r\n\r\n<one>");
  const auto two = answers.find("\r\n\r\n<two>");
  const auto three = answers.find("\r\n\r\n<three>");
  ASSERT_NE(one, std::string::npos) << answers;
  ASSERT_NE(two, std::string::npos) << answers;
  ASSERT_NE(three, std::string::npos) << answers;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
}

TEST_F(HostHttpServerTest, ANestedLoopServesOtherConnectionsWhileACallWaits) {
  // The first call waits, in a loop of its own on the serving thread, for a
  // later request that carries its result (as a call waits for its return).
  std::string result;
  serveOnLoop = [&](std::string body, ReplyChannelPtr channel) {
    if (body != "wait") {
      result = body;
      return channel->answer("taken");
    }
    pollfd ready{server.readinessDescriptor(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (result.empty() && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&ready, 1, 20) > 0) server.serveReady();
    }
    channel->answer("waited for " + result);
  };
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "wait", "text"); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  auto other = client()->Post("/syncCallIntoLocal", "the result", "text");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "taken");
  auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "waited for the result");
}

/// How the ReturnMessage of a waiting call reaches the server.
enum class ReturnPath {
  RightBehindTheCall,    // sent with the call, in one write on its connection
  OnTheCallsConnection,  // on the call's connection, once its answer came
  OnASecondConnection,   // on another connection, once the call's answer came
  OnANewConnection,      // on a connection made for it, once the call's answer came
  TwoWritesBehind,       // sent right after the call, in a write of its own
};

/// A request for /syncCallIntoLocal with `body`, carrying the token.
std::string callRequest(int port, const std::string& token, const std::string& body) {
  return "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAuthorization: Bearer " + token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

/// Reads from `fd` until what has come ends with `body` (the last answer
/// expected); false when the connection ended or its read time-out ran out.
bool readUntilBody(int fd, const std::string& body) {
  std::string got;
  char buffer[4096];
  while (got.size() < body.size() || got.compare(got.size() - body.size(), body.size(), body) != 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST_F(HostHttpServerTest, ACallWaitingInANestedLoopIsGivenItsReturnMessageHoweverItComes) {
  // As the host serves a call whose handler runs in the program: the call is
  // answered at once ("asked", the BlockRequest), then waits in a nested loop
  // of the serving thread for the ReturnMessage, whose request carries the
  // final answer. The nested loop is Qt's: it serves what is queued before it
  // sleeps, then sleeps until the server's descriptor is readable.
  ReplyChannelPtr returned;
  int stranded = 0;
  serveOnLoop = [&](std::string body, ReplyChannelPtr channel) {
    if (body == "return") {
      returned = std::move(channel);
      return;
    }
    channel->answer("asked");
    pollfd ready{server.readinessDescriptor(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!returned && std::chrono::steady_clock::now() < deadline) {
      server.serveQueuedWork();
      if (!returned && ::poll(&ready, 1, 50) > 0) server.serveReady();
    }
    if (!returned) return void(++stranded);
    std::exchange(returned, nullptr)->answer("returned");
  };
  const std::string call = callRequest(server.port(), kToken, "call");
  const std::string ret = callRequest(server.port(), kToken, "return");
  for (const ReturnPath path :
       {ReturnPath::RightBehindTheCall, ReturnPath::OnTheCallsConnection, ReturnPath::OnASecondConnection,
        ReturnPath::OnANewConnection, ReturnPath::TwoWritesBehind}) {
    const int callFd = test::connectToLoopback(server.port(), 10s);
    const int returnFd = path == ReturnPath::OnASecondConnection ? test::connectToLoopback(server.port(), 10s) : callFd;
    ASSERT_GE(callFd, 0);
    ASSERT_GE(returnFd, 0);
    for (int round = 0; round < 300 && stranded == 0; ++round) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", round " + std::to_string(round));
      if (path == ReturnPath::RightBehindTheCall) {
        ASSERT_TRUE(test::sendAll(callFd, call + ret));
        ASSERT_TRUE(readUntilBody(callFd, "returned"));
        continue;
      }
      if (path == ReturnPath::TwoWritesBehind) {
        ASSERT_TRUE(test::sendAll(callFd, call));
        ASSERT_TRUE(test::sendAll(callFd, ret));
        ASSERT_TRUE(readUntilBody(callFd, "returned"));
        continue;
      }
      ASSERT_TRUE(test::sendAll(callFd, call));
      ASSERT_TRUE(readUntilBody(callFd, "asked"));
      if (path == ReturnPath::OnANewConnection) {
        const int fd = test::connectToLoopback(server.port(), 10s);
        ASSERT_TRUE(test::sendAll(fd, ret));
        ASSERT_TRUE(readUntilBody(fd, "returned"));
        ::close(fd);
        continue;
      }
      ASSERT_TRUE(test::sendAll(returnFd, ret));
      ASSERT_TRUE(readUntilBody(returnFd, "returned"));
    }
    if (returnFd != callFd) ::close(returnFd);
    ::close(callFd);
    ASSERT_EQ(stranded, 0) << "a ReturnMessage that had come was left unserved";
  }
}

TEST_F(HostHttpServerTest, ACallThatStaysInItsLoopIsGivenEveryReturnOfTheCallbacksItAsksFor) {
  // As a static message box under a repeating timer: the call runs a loop of
  // its own on the serving thread, and from that loop, between the server's
  // turns, asks one callback after another on the channel it holds, each
  // waiting in a further nested loop for its ReturnMessage, whose request
  // becomes the channel of the next question. Meanwhile another connection
  // is served, and the call ends with its answer once asked to.
  // Many: the fault this guards against (the server stopped once a rare race
  // between a return's arrival and the next read had happened often enough)
  // showed after a few dozen to a few thousand.
  constexpr int kCallbacks = 20000;
  ReplyChannelPtr returned;
  bool stranded = false;
  // A turn of a loop on the serving thread, sleeping up to `millis` when
  // nothing is ready and no return has come (as the loop's exit wakes Qt's).
  const auto serveNestedTurn = [&](int millis) {
    server.serveQueuedWork();  // what Qt's loop does before it sleeps
    if (returned) return;
    pollfd ready{server.readinessDescriptor(), POLLIN, 0};
    if (::poll(&ready, 1, millis) > 0) server.serveReady();
  };
  serveOnLoop = [&](std::string body, ReplyChannelPtr channel) {
    if (body == "return") {
      returned = std::move(channel);
      return;
    }
    if (body != "modal") return channel->answer("<" + body + ">");
    for (int asked = 0; asked < kCallbacks && !stranded; ++asked) {
      serveNestedTurn(0);  // a turn of the call's own loop; then the timer fires
      channel->answer("asked");
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (!returned && std::chrono::steady_clock::now() < deadline) serveNestedTurn(50);
      if (!returned) stranded = true;
      channel = std::exchange(returned, nullptr);
    }
    if (channel) channel->answer("done");
  };
  // The loop thread uses this test's locals: it ends before they go.
  struct AtScopeEnd {
    std::function<void()> run;
    ~AtScopeEnd() { run(); }
  } loopStop{[this] { stopLoop(); }};
  const int fd = test::connectToLoopback(server.port(), 10s);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(test::sendAll(fd, callRequest(server.port(), kToken, "modal")));
  auto other = client();
  for (int round = 0; round < kCallbacks; ++round) {
    SCOPED_TRACE("callback " + std::to_string(round));
    ASSERT_TRUE(readUntilBody(fd, "asked"));
    ASSERT_TRUE(test::sendAll(fd, callRequest(server.port(), kToken, "return")));
    if (round % 2000 == 0) {
      auto reply = other->Post("/syncCallIntoLocal", "other", "text");
      ASSERT_TRUE(reply) << "another connection is served meanwhile";
      EXPECT_EQ(reply->body, "<other>");
    }
  }
  EXPECT_TRUE(readUntilBody(fd, "done"));
  ::close(fd);
  EXPECT_FALSE(stranded) << "a ReturnMessage that had come was left unserved";
}

TEST_F(HostHttpServerTest, ADroppedChannelAnswersNull) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "x", "text"); });
  {
    auto [body, channel] = gui.next();
    ASSERT_TRUE(channel);
  }  // dropped unanswered
  auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "null");
}

TEST_F(HostHttpServerTest, CallbackResultsAreTakenWithoutTheGuiThread) {
  for (const char* path : {"/syncCallIntoRemoteResponse", "/asyncCallIntoRemoteResponse"}) {
    auto reply = client()->Post(path, "", "text");
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "");
  }
  EXPECT_EQ(client()->Post("/elsewhere", "", "text")->status, 404);
  EXPECT_EQ(client()->Get("/syncCallIntoLocal")->status, 405);
}

TEST_F(HostHttpServerTest, FinishWritesOutAnswersAlreadyGiven) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "x", "text"); });
  auto [body, channel] = gui.next();
  ASSERT_TRUE(channel);
  channel->answer("last");
  stopLoop();
  server.finish(2000);
  auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "last");
}

TEST_F(HostHttpServerTest, AConnectionThatShowsNoTokenWithinASecondIsClosedUnanswered) {
  // Silent, or a header begun and never finished: the first header's limit
  // is short either way.
  for (const std::string greeting : {"", "POST /syncCallIntoLocal HTTP/1.1\r\nHo"}) {
    const int fd = test::connectToLoopback(server.port(), 10s);
    ASSERT_GE(fd, 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::sendAll(fd, greeting));
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(fd);
    EXPECT_EQ(got, 0) << "closed without an answer, greeting \"" << greeting << "\"";
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5s);
  }
}

TEST_F(HostHttpServerTest, ACrowdWithoutTheTokenCannotKeepTheProgramOut) {
  answerCallsInBackground();
  for (const std::string greeting : {"", "POST /syncCallIntoLocal HTTP/1.1\r\nHo"}) {
    test::ConnectionCrowd crowd(server.port(), 300, greeting);
    ASSERT_EQ(crowd.openedAtStart(), 300u);
    // New connections of the program, each made while the crowd holds or
    // retakes every slot, over longer than the crowd's connections may live.
    for (int i = 0; i < 15; ++i) {
      auto c = client();
      c->set_keep_alive(false);
      const std::string body = "call " + std::to_string(i);
      auto reply = c->Post("/syncCallIntoLocal", body, "text");
      ASSERT_TRUE(reply) << i;
      EXPECT_EQ(reply->status, 200) << i;
      EXPECT_EQ(reply->body, "[" + body + "]") << i;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_GE(crowd.closedByServer(), 300u - HostHttpServer::kMaxConnections + 15u)
        << "the crowd's connections gave way";
  }
}

TEST_F(HostHttpServerTest, ConnectionsThatShowedTheTokenAreNeverTurnedAwayAndTheRestGet503) {
  std::vector<int> program;
  for (std::size_t i = 0; i < HostHttpServer::kMaxConnections; ++i) {
    const int fd = test::connectToLoopback(server.port(), 10s);
    ASSERT_GE(fd, 0);
    program.push_back(fd);
    ASSERT_TRUE(startsWith(exchangeOn(fd, tokenedRequest()), "HTTP/1.1 200 ")) << i;
  }

  {
    // Every slot is held firmly: newcomers are answered 503 and closed, with
    // the token or without.
    test::ConnectionCrowd crowd(server.port(), 50);
    const int newcomer = test::connectToLoopback(server.port(), 10s);
    ASSERT_GE(newcomer, 0);
    EXPECT_TRUE(startsWith(exchangeOn(newcomer, tokenedRequest()), "HTTP/1.1 503 "));
    ::close(newcomer);
    std::this_thread::sleep_for(1500ms);  // past the crowd's first-header limit
    EXPECT_GE(crowd.closedByServer(), 50u);
  }
  for (std::size_t i = 0; i < program.size(); ++i) {
    EXPECT_TRUE(startsWith(exchangeOn(program[i], tokenedRequest()), "HTTP/1.1 200 ")) << "kept connection " << i;
  }

  // Once one closes, a newcomer has its slot.
  ::close(program.back());
  program.pop_back();
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  do {
    const int fd = test::connectToLoopback(server.port(), 10s);
    answer = exchangeOn(fd, tokenedRequest());
    ::close(fd);
  } while (!startsWith(answer, "HTTP/1.1 200 ") && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(startsWith(answer, "HTTP/1.1 200 "));
  for (int fd : program) ::close(fd);
}

}  // namespace
}  // namespace vorn::uihost
