// The real program and the real uihost: when the program is killed, its host
// must not stay behind with the window. The host ends itself once the reader
// of its standard error, the program, is gone.
//
// That is the host's half of the trust between the two. Until this build's
// uihost has it (it answers 401 to a request without its launch token), the
// case is skipped, saying so; with it, the case runs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fault_sandbox.h"
#include "launch/process_tree.h"

extern char** environ;

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string uihostPath() { return binDirectory() + "/uihost"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts `program` with no arguments from `directory`, with `extra` added to
// this process's environment and stdio on the null device; gives its pid or -1.
pid_t spawnIn(const std::string& directory, std::string program, const std::vector<std::string>& extra) {
  std::vector<std::string> words;
  for (char** e = environ; *e != nullptr; ++e) words.emplace_back(*e);
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& w : words) envp.push_back(w.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool gone(pid_t pid) {
  // This test is the subreaper (FaultSandbox), so an orphaned host is ours to reap.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!gone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

void killAndReap(pid_t pid) {
  if (pid <= 0 || gone(pid)) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The status of the answer to a call without any Authorization header, 0
// when none came.
int statusOfUnauthorizedCall() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8000);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tenSeconds{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tenSeconds, sizeof tenSeconds);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string request =
      "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nContent-Type: text\r\n"
      "Content-Length: 2\r\nConnection: close\r\n\r\n[]";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[64] = {};
  const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
  ::close(fd);
  const std::string answer(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

bool port8000Accepts() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8000);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool waitForPort(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!port8000Accepts()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// True when this build's uihost, given a launch token, refuses a call that
// does not carry it.
bool uihostChecksItsToken(const std::string& directory) {
  const pid_t host = spawnIn(directory, uihostPath(),
                             {"QT_QPA_PLATFORM=offscreen", "UIHOST_TOKEN=" + std::string(64, 'a')});
  const bool checks = host > 0 && waitForPort(20s) && statusOfUnauthorizedCall() == 401;
  killAndReap(host);
  return checks;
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
  const pid_t program = spawnIn(sandbox.directory(), sandbox.directory() + "/vorn-qt-example",
                                {"QT_QPA_PLATFORM=offscreen", "UIHOST_TRACE=" + trace});
  ASSERT_GT(program, 0);

  // The window is up once the host has served "Show".
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (readFile(trace).find("\"Show\"") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  const std::vector<pid_t> tree = processAndDescendants(program);
  const pid_t host = tree.size() > 1 ? tree[1] : -1;
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  ASSERT_NE(readFile(trace).find("\"Show\""), std::string::npos) << "the window never came up";
  ASSERT_GT(host, 0) << "no host found under the program";

  const bool hostEnded = waitUntilGone(host, 5s);
  killAndReap(host);
  EXPECT_TRUE(hostEnded) << "the host outlived its killed program by more than 5 s";
  EXPECT_FALSE(port8000Accepts()) << "the next program's window would go to someone else";
}

}  // namespace
}  // namespace vorn::test
