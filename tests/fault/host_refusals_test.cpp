// The real uihost under faults that come from outside the program: a port
// that an unrelated server already holds, and requests that a web page or a
// rebound name could send (an Origin header, a foreign Host header) or that
// are too large. Skipped when this build has no uihost (a ThreadSanitizer
// build leaves it out).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <httplib.h>

#include "fault_sandbox.h"
#include "support/child_process.h"
#include "support/loopback.h"
#include "support/process_facts.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string uihostPath() { return binDirectory() + "/uihost"; }

#define SKIP_WITHOUT_UIHOST()                                                  \
  if (!fs::exists(uihostPath())) GTEST_SKIP() << "this build has no uihost"

// The built uihost as a child of this test, offscreen, in `directory`, with
// its standard error in directory/host-stderr.
class HostProcess {
 public:
  HostProcess(const std::string& directory, const std::vector<std::string>& environment)
      : errPath_(directory + "/host-stderr"), child_(hostSetup(directory, environment, errPath_)) {}

  /// The exit status (or -1 for a signal) once it has ended within `patience`.
  std::optional<int> waitForEnd(std::chrono::milliseconds patience) {
    const std::optional<ChildEnd> end = child_.waitForEnd(patience);
    return end ? std::optional<int>(end->exitStatus()) : std::nullopt;
  }
  std::string err() const { return readFile(errPath_); }

 private:
  static ChildSetup hostSetup(const std::string& directory, const std::vector<std::string>& environment,
                              const std::string& errPath) {
    std::vector<std::string> added{"QT_QPA_PLATFORM=offscreen"};
    added.insert(added.end(), environment.begin(), environment.end());
    ChildSetup setup;
    setup.program = uihostPath();
    setup.workingDirectory = directory;
    setup.environment = environmentWith(added);
    setup.err = ChildStream::file(errPath);
    return setup;
  }

  const std::string errPath_;
  ChildProcess child_;
};

bool waitUntilListening(std::chrono::milliseconds patience) { return waitUntilLoopbackAccepts(8000, patience); }

// Sends `request` as it is and gives the status code of the answer, 0 when
// none came.
int rawExchange(const std::string& request) {
  const int fd = connectToLoopback(8000, 10s);
  if (fd < 0) return 0;
  sendAll(fd, request);
  std::string answer;
  char buffer[4096];
  while (answer.find("\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}

std::string postRequest(const std::string& host, const std::string& extraHeaders, const std::string& body,
                        std::size_t declaredLength) {
  return "POST /syncCallIntoLocal HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders +
         "Content-Type: text\r\nContent-Length: " + std::to_string(declaredLength) + "\r\n\r\n" + body;
}

TEST(HostRefusals, EachRefusalAnswersItsStatusAndChangesNothing) {
  SKIP_WITHOUT_UIHOST();
  FaultSandbox sandbox;
  const std::string trace = sandbox.directory() + "/trace";
  HostProcess host(sandbox.directory(), {"UIHOST_TRACE=" + trace});
  ASSERT_TRUE(waitUntilListening(20s)) << host.err();

  const std::string create = R"(["","","widgets.NewQWidget","",null,0])";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"Origin header", postRequest("127.0.0.1:8000", "Origin: http://example.invalid\r\n", create, create.size()),
       403},
      {"foreign Host header", postRequest("example.invalid:8000", "", create, create.size()), 403},
      {"Host without the port", postRequest("127.0.0.1", "", create, create.size()), 403},
      {"body over 16 MiB",
       postRequest("127.0.0.1:8000", "", std::string(16u * 1024 * 1024 + 1, ' '), 16u * 1024 * 1024 + 1), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rawExchange(c.request), c.status);
  }
  // None of them reached the call router: the first call served after them
  // is the only one in the trace, and it gets the first handle.
  httplib::Client client("127.0.0.1", 8000);
  auto answer = client.Post("/syncCallIntoLocal", create, "text");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"___className":"widgets.QWidget","___pointer":1})");
  std::istringstream lines(readFile(trace));
  std::vector<std::string> traced;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"call\"") != std::string::npos) traced.push_back(line);
  }
  ASSERT_EQ(traced.size(), 1u) << readFile(trace);
  EXPECT_NE(traced[0].find("widgets.NewQWidget"), std::string::npos);
}

TEST(HostRefusals, ConstructorsRefuseWindowFlagsThatAreNoWindowTypeAndTheHostLivesOn) {
  SKIP_WITHOUT_UIHOST();
  FaultSandbox sandbox;
  HostProcess host(sandbox.directory(), {});
  ASSERT_TRUE(waitUntilListening(20s)) << host.err();
  httplib::Client client("127.0.0.1", 8000);

  // A window type without the Window bit (2, 0x10, 0x80, ...) once crashed
  // the host inside Qt's constructor; it is refused with null now.
  for (const char* flags : {"2", "16", "128"}) {
    SCOPED_TRACE(flags);
    for (const char* op : {"widgets.NewQWidget", "widgets.NewQMainWindow", "widgets.NewQDialog"}) {
      auto answer = client.Post("/syncCallIntoLocal",
                                std::string(R"(["","",")") + op + R"(","",null,)" + flags + "]", "text");
      ASSERT_TRUE(answer) << op << " killed the host: " << host.err();
      EXPECT_EQ(answer->body, "null") << op;
    }
  }
  // Real window types still make windows, and the host still serves.
  auto dialog = client.Post("/syncCallIntoLocal", R"(["","","widgets.NewQWidget","",null,3])", "text");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->body, R"({"___className":"widgets.QWidget","___pointer":1})");
  EXPECT_FALSE(host.waitForEnd(100ms)) << "the host ended";
  EXPECT_NE(host.err().find("is not a window type"), std::string::npos) << host.err();
}

// A server that is not uihost holds port 8000, answers every request with a
// 404 page and counts them.
class UnrelatedServer {
 public:
  UnrelatedServer() {
    server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
    server_.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>no such page</html>", "text/html");
    });
    bound_ = server_.bind_to_port("127.0.0.1", 8000);
    if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~UnrelatedServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool bound() const { return bound_; }
  int requests() const { return requests_; }

 private:
  std::atomic<int> requests_{0};
  httplib::Server server_;
  bool bound_ = false;
  std::thread thread_;
};

TEST(PortTaken, TheHostSaysSoAndExitsNonZeroAndTheProgramReportsAndEnds) {
  SKIP_WITHOUT_UIHOST();
  UnrelatedServer unrelated;
  ASSERT_TRUE(unrelated.bound()) << "port 8000 is in use by something else";

  // The host alone: a clear line and a non-zero status, at once.
  {
    FaultSandbox sandbox;
    HostProcess host(sandbox.directory(), {});
    const std::optional<int> status = host.waitForEnd(20s);
    ASSERT_TRUE(status) << "the host kept running without its port";
    EXPECT_NE(*status, 0);
    EXPECT_NE(host.err().find("uihost: cannot listen on 127.0.0.1:8000: "), std::string::npos) << host.err();
  }

  // The program with that host sees that the port is not its host's, and
  // says so after the host's own line, without sending anything.
  FaultSandbox sandbox;
  sandbox.linkHost(uihostPath());
  const FaultRun run = sandbox.run(30s, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(run.ended) << "the program hung";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(unrelated.requests(), 0) << "the unrelated server received a call";
  const std::vector<std::string> err = run.errLines();
  ASSERT_GE(err.size(), 2u) << run.err;
  EXPECT_EQ(err.back(), "127.0.0.1:8000 is held by another process (pid " + std::to_string(getpid()) + ", " +
                            ownProcessName() + "); is another copy running?");
  EXPECT_TRUE(std::any_of(err.begin(), err.end() - 1, [](const std::string& line) {
    return line.rfind("uihost: cannot listen on 127.0.0.1:8000: ", 0) == 0;
  })) << run.err;
}

}  // namespace
}  // namespace vorn::test
