// The real program and the real uihost: when the program is killed, its host
// must not stay behind with the window. The host ends itself once the reader
// of its standard error, the program, is gone.
//
// That is the host's half of the trust between the two. Until this build's
// uihost has it (it answers 401 to a request without its launch token), the
// case is skipped, saying so; with it, the case runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fault_sandbox.h"
#include "launch/process_tree.h"
#include "support/child_process.h"
#include "support/loopback.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string uihostPath() { return binDirectory() + "/uihost"; }

// `program` with no arguments, in `directory`, with `extra` added to this
// process's environment and stdio on the null device.
ChildSetup inDirectory(const std::string& directory, std::string program, const std::vector<std::string>& extra) {
  ChildSetup setup;
  setup.program = std::move(program);
  setup.workingDirectory = directory;
  setup.environment = environmentWith(extra);
  return setup;
}

// The status of the answer to a call without any Authorization header, 0
// when none came.
int statusOfUnauthorizedCall() {
  const int fd = connectToLoopback(8000, 10s);
  if (fd < 0) return 0;
  const std::string request =
      "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nContent-Type: text\r\n"
      "Content-Length: 2\r\nConnection: close\r\n\r\n[]";
  sendAll(fd, request);
  char buffer[64] = {};
  const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
  ::close(fd);
  const std::string answer(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// True when this build's uihost, given a launch token, refuses a call that
// does not carry it.
bool uihostChecksItsToken(const std::string& directory) {
  ChildProcess host(inDirectory(directory, uihostPath(),
                                {"QT_QPA_PLATFORM=offscreen", "UIHOST_TOKEN=" + std::string(64, 'a')}));
  return host.started() && waitUntilLoopbackAccepts(8000, 20s) && statusOfUnauthorizedCall() == 401;
}

TEST(ProgramKilled, ItsHostIsGoneWithinFiveSeconds) {
  if (!fs::exists(uihostPath())) GTEST_SKIP() << "this build has no uihost";
  FaultSandbox sandbox;
  if (!uihostChecksItsToken(sandbox.directory())) {
    GTEST_SKIP() << "this uihost does not check its launch token yet, nor end with its program";
  }

  sandbox.linkHost(uihostPath());
  std::error_code linked;
  fs::create_symlink(binDirectory() + "/vorn-qt-example", sandbox.directory() + "/vorn-qt-example", linked);
  const std::string trace = sandbox.directory() + "/trace";
  ChildProcess program(inDirectory(sandbox.directory(), sandbox.directory() + "/vorn-qt-example",
                                   {"QT_QPA_PLATFORM=offscreen", "UIHOST_TRACE=" + trace}));
  ASSERT_GT(program.pid(), 0);

  // The window is up once the host has served "Show".
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (readFile(trace).find("\"Show\"") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  const std::vector<pid_t> tree = processAndDescendants(program.pid());
  const pid_t host = tree.size() > 1 ? tree[1] : -1;
  program.kill();
  ASSERT_NE(readFile(trace).find("\"Show\""), std::string::npos) << "the window never came up";
  ASSERT_GT(host, 0) << "no host found under the program";

  const bool hostEnded = waitUntilGone(host, 5s);
  endWithin(host, 0ms);
  EXPECT_TRUE(hostEnded) << "the host outlived its killed program by more than 5 s";
  EXPECT_FALSE(loopbackAccepts(8000)) << "the next program's window would go to someone else";
}

}  // namespace
}  // namespace vorn::test
