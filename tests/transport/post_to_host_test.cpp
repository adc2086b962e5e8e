// postToHost: the request form, answers whatever their status save the
// host's refusals, failed exchanges, bodies cut short, compressed answers and
// kept-alive connections.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "transport/post_to_host.h"
#include "support/console_capture.h"
#include "support/fake_host.h"
#include "support/loopback.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeAnswer;
using test::FakeHost;

// Accepts one connection, reads the request head and then writes `reply`
// as it is and closes: lets a test break the exchange at any byte.
class OneShotServer {
 public:
  // The thread starts in the body, once the members it uses are initialised. If the listener
  // failed, no thread runs and port_ stays 0.
  explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
    if (!listener_.listening()) {
      ADD_FAILURE() << "cannot listen";
      return;
    }
    port_ = listener_.port();
    thread_ = std::thread([this] { serveOnce(); });
  }
  // Joining here keeps reply_ and listener_ alive for as long as serveOnce uses them. serveOnce
  // blocks in accept until a client connects, so a test must make one exchange before the server
  // goes out of scope.
  ~OneShotServer() {
    if (thread_.joinable()) thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void serveOnce() {
    const int fd = ::accept(listener_.fd(), nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char buffer[4096];
    // The head may arrive in several reads, so the blank line that ends it is searched for in
    // everything read so far. The loop does not wait for the request body, and an early end of
    // input still leads to the reply.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t written = 0;
    // A write may take only part of the bytes, so it resumes at the offset reached. With an empty
    // reply the loop does not run and the connection closes without an answer.
    while (written < reply_.size()) {
      const ssize_t n = ::write(fd, reply_.data() + written, reply_.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  std::string reply_;
  test::LoopbackListener listener_{0, 4};
  int port_ = 0;
  std::thread thread_;
};

class PostToHostTest : public ::testing::Test {
 protected:
  // Each test's client must point at its own host, because the tests below that use a
  // OneShotServer or an unused port set the address to something else.
  void SetUp() override { host.pointClientHere(); }
  FakeHost host;
};

TEST_F(PostToHostTest, SendsTheBodyWithOnlyOurHeaders) {
  host.queueAnswer(FakeAnswer{"answer"});
  const std::string body(3000, 'b');  // over 1 KiB: must not wait for "100 Continue"
  EXPECT_EQ(postToHost("syncCallIntoLocal", body), "answer");

  const auto requests = host.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/syncCallIntoLocal");
  EXPECT_EQ(r.body, body);
  ASSERT_NE(r.header("Content-Type"), nullptr);
  EXPECT_EQ(*r.header("Content-Type"), "text");
  ASSERT_NE(r.header("User-Agent"), nullptr);
  EXPECT_EQ(*r.header("User-Agent"), "vorn-qt-example/1.0");
  ASSERT_NE(r.header("Accept-Encoding"), nullptr);
  // Only the presence of gzip is checked, so the client may offer other encodings beside it.
  EXPECT_NE(r.header("Accept-Encoding")->find("gzip"), std::string::npos);
  EXPECT_EQ(r.header("Expect"), nullptr);
  ASSERT_NE(r.header("Content-Length"), nullptr);
  EXPECT_EQ(*r.header("Content-Length"), "3000");
}

// No answer is queued, so the fake host's default answer, an empty body, comes back. The request
// must still say Content-Length: 0, which tells the server that no body follows.
TEST_F(PostToHostTest, AnEmptyBodyIsPostedAsSuch) {
  EXPECT_EQ(postToHost("syncCallIntoRemoteResponse", ""), "");
  const auto requests = host.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/syncCallIntoRemoteResponse");
  EXPECT_EQ(requests[0].body, "");
  ASSERT_NE(requests[0].header("Content-Length"), nullptr);
  EXPECT_EQ(*requests[0].header("Content-Length"), "0");
}

TEST_F(PostToHostTest, AnErrorStatusStillGivesItsBody) {
  ConsoleCapture console;
  // Answers are used in the order queued: the first post gets status 500 and the second 404.
  host.queueAnswer(FakeAnswer{"7", 500});
  host.queueAnswer(FakeAnswer{"not here", 404});
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[]"), "7");
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[]"), "not here");
  EXPECT_TRUE(console.out().empty());
  EXPECT_TRUE(console.err().empty());
}

TEST_F(PostToHostTest, OtherErrorStatusesGiveTheirBodiesSilently) {
  ConsoleCapture console;
  // The bodies cover empty text as well as text that reads as a result. An empty body with 405 and
  // one with 200 look the same to the caller, since the status is not passed on.
  const std::vector<FakeAnswer> answers = {
      {"bad", 400}, {"", 405}, {"9", 408}, {"[1]", 429}, {"gateway", 502}, {"late", 504}, {"", 200}};
  for (const FakeAnswer& answer : answers) {
    host.queueAnswer(answer);
    EXPECT_EQ(postToHost("syncCallIntoLocal", "[]"), answer.body) << "status " << answer.status;
  }
  EXPECT_TRUE(console.out().empty());
  EXPECT_TRUE(console.err().empty());
}

TEST_F(PostToHostTest, TheHostsRefusalsAreFailedExchanges) {
  struct Case {
    FakeAnswer answer;
    const char* error;
  };
  // The bodies are the host's own (none, or "forbidden"), and a body that
  // would read as a result: none of them is the call's answer.
  const std::vector<Case> cases = {
      {{"", 401}, "HTTP 401 Unauthorized"},
      {{"forbidden\n", 403}, "HTTP 403 Forbidden"},
      {{"", 413}, "HTTP 413 Payload Too Large"},
      {{"7", 431}, "HTTP 431 Request Header Fields Too Large"},
      {{"", 503}, "HTTP 503 Service Unavailable"},
      {{"[1,2]", 503}, "HTTP 503 Service Unavailable"},
  };
  // Each refusal has to give an empty string and one console line, even where the body reads as a
  // result: "7" with 431 must not come back as 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A fresh capture for each case, so the comparison below sees that case's line alone.
    ConsoleCapture console;
    host.queueAnswer(c.answer);
    const std::string body = R"(["",7,"widgets.QLabel","SetText","Clicked: 1"])";
    EXPECT_EQ(postToHost("syncCallIntoLocal", body), "");
    // The line holds the request body as it was sent, an arrow, and then the status with its
    // reason. Comparing the whole vector also proves that nothing else was printed.
    EXPECT_EQ(console.out(), std::vector<std::string>{"httpRequest error: " + body + " -> " + c.error});
    EXPECT_TRUE(console.err().empty());
  }
  // The callback endpoints are refused alike; the next exchange is served.
  {
    ConsoleCapture console;
    host.queueAnswer(FakeAnswer{"", 401});
    EXPECT_EQ(postToHost("asyncCallIntoRemoteResponse", ""), "");
    // The request body is empty here, which leaves two spaces between the colon and the arrow.
    EXPECT_EQ(console.out(), std::vector<std::string>{"httpRequest error:  -> HTTP 401 Unauthorized"});
  }
  // A refusal must leave the client usable: the next post gets its answer without any reset in
  // between.
  host.queueAnswer(FakeAnswer{"5"});
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[]"), "5");
}

TEST_F(PostToHostTest, AGzipAnswerIsUndone) {
  // gzip of ["compressed",12345,"xxxxxxxxxx"]
  static const unsigned char compressed[] = {
      0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x8b, 0x56, 0x4a, 0xce, 0xcf,
      0x2d, 0x28, 0x4a, 0x2d, 0x2e, 0x4e, 0x4d, 0x51, 0xd2, 0x31, 0x34, 0x32, 0x36, 0x31, 0xd5,
      0x51, 0xaa, 0x80, 0x03, 0xa5, 0x58, 0x00, 0x41, 0x0b, 0x83, 0xf8, 0x21, 0x00, 0x00, 0x00};
  FakeAnswer answer;
  // The length is passed explicitly because the data contains zero bytes; taken as a C string it
  // would end at the first of them.
  answer.body.assign(reinterpret_cast<const char*>(compressed), sizeof compressed);
  answer.headers = {{"Content-Encoding", "gzip"}};
  // The content type says nothing of compression, so the Content-Encoding header alone has to make
  // the client undo it.
  answer.contentType = "application/octet-stream";
  host.queueAnswer(answer);
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[]"), R"(["compressed",12345,"xxxxxxxxxx"])");
}

// Each round has its own number in request and answer, so an answer left over from an earlier
// round on the shared connection would show as a mismatch.
TEST_F(PostToHostTest, ConnectionsAreKeptOpenBetweenExchanges) {
  for (int i = 0; i < 20; ++i) {
    host.queueAnswer(FakeAnswer{std::to_string(i)});
    EXPECT_EQ(postToHost("syncCallIntoLocal", "[" + std::to_string(i) + "]"), std::to_string(i));
  }
  EXPECT_EQ(host.connectionCount(), 1u);
}

TEST(PostToHostFailureTest, NothingListeningPrintsTheErrorLineOnStandardOutput) {
  ConsoleCapture console;
  const int port = test::unusedLoopbackPort();
  // This address stays set after the test, so each test in this group sets its own before posting.
  seams::setHostBaseUrl("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(postToHost("syncCallIntoLocal", R"(["","","core.QCoreApplication_Instance",""])"), "");

  const auto out = console.out();
  // The body and the arrow are compared exactly, but the error text only in parts, as its
  // remaining wording is not fixed here. The port must appear in it, so the line tells which
  // address was tried.
  ASSERT_EQ(out.size(), 1u);
  const std::string prefix =
      R"(httpRequest error: ["","","core.QCoreApplication_Instance",""] -> )";
  EXPECT_EQ(out[0].substr(0, prefix.size()), prefix);
  // libcurl's text, then the detail of its error buffer.
  EXPECT_NE(out[0].find("Couldn't connect to server: "), std::string::npos) << out[0];
  EXPECT_NE(out[0].find(std::to_string(port)), std::string::npos) << out[0];
  EXPECT_TRUE(console.err().empty());
}

// The server reads the request head and closes without writing a byte. Only the start of the line
// is compared, which leaves the reason's wording open.
TEST(PostToHostFailureTest, AConnectionClosedBeforeAnyAnswerIsAFailedExchange) {
  ConsoleCapture console;
  OneShotServer server("");
  seams::setHostBaseUrl(server.baseUrl());
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[1]"), "");
  const auto out = console.out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("httpRequest error: [1] -> ", 0), 0u) << out[0];
}

TEST(PostToHostFailureTest, ARefusalThatClosesTheConnectionIsSaidOnce) {
  // As the host answers when all its connections are taken.
  ConsoleCapture console;
  // The answer is complete, with a length of zero, and the connection then closes. The refusal and
  // the close must not be reported as two errors, so exactly one line is expected.
  OneShotServer server("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  seams::setHostBaseUrl(server.baseUrl());
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[1]"), "");
  EXPECT_EQ(console.out(), std::vector<std::string>{"httpRequest error: [1] -> HTTP 503 Service Unavailable"});
  EXPECT_TRUE(console.err().empty());
}

TEST(PostToHostFailureTest, ABodyCutShortGivesTheBytesReadSilently) {
  ConsoleCapture console;
  // The head promises 10 bytes but only 3 follow before the close. The caller gets "abc" with no
  // sign that 7 are missing, so a cut body shows only when the caller makes sense of the text.
  OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  seams::setHostBaseUrl(server.baseUrl());
  EXPECT_EQ(postToHost("syncCallIntoLocal", "[1]"), "abc");
  EXPECT_TRUE(console.out().empty());
  EXPECT_TRUE(console.err().empty());
}

}  // namespace
}  // namespace vorn
