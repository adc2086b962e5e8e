// A stand-in host for the launch tests. Run with no arguments, it takes its
// orders from the environment:
//   VORN_PROBE_REPORT  file to write what it saw: argc, stdin (eof/data/error),
//                      stdout's target, whether a descriptor other than 2 is
//                      its stderr pipe, its working directory, VORN_PROBE_ECHO,
//                      the form of its UIHOST_TOKEN and how many it was given,
//                      and, after a release request, how its Authorization
//                      header compared with that token
//   VORN_PROBE_STDERR  lines to write on stderr, separated by "|"
//   VORN_PROBE_LISTEN  a port to listen on (127.0.0.1); the probe then waits
//                      for one connection (the test's release, at most 20 s)
//                      before it goes on to end itself
//   VORN_PROBE_LISTEN_AFTER_MS  how long to wait before listening
//   VORN_PROBE_LISTEN_IN_CHILD  when set, a forked child of the probe listens
//                      and takes the release, and the probe waits for it
//   VORN_PROBE_SLEEP_MS  how long to sleep before ending (a host that never
//                      listens)
//   VORN_PROBE_IGNORE_TERM  when set, SIGTERM is ignored
//   VORN_PROBE_SIGNAL  a signal to end itself with
//   VORN_PROBE_EXIT    its exit status (default 0)
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/loopback.h"
#include "support/standin_host/inherited_streams.h"

extern char** environ;

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string tokenForm(const std::string& token) {
  if (token.empty()) return "none";
  if (token.size() != 64) return "length " + std::to_string(token.size());
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "not lowercase hex";
  }
  return "64 lowercase hex digits";
}

int tokenCount() {
  int count = 0;
  for (char** e = environ; *e != nullptr; ++e) count += std::string(*e).rfind("UIHOST_TOKEN=", 0) == 0 ? 1 : 0;
  return count;
}

// Listens on 127.0.0.1:`port` with SO_REUSEADDR, as uihost binds, until the
// probe ends; gives the socket, or -1.
int listenOn(int port) {
  static std::optional<vorn::test::LoopbackListener> listener;
  listener.emplace(port, 4, true);
  return listener->fd();
}

// Takes one connection; if it carries an HTTP request, answers it and
// gives how its Authorization header compared with the token.
std::string takeRelease(int listener, const std::string& token) {
  const int connection = ::accept(listener, nullptr, nullptr);
  if (connection < 0) return "no connection";
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::string verdict = "no request";
  if (!request.empty()) {
    writeAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string expected = "\r\nAuthorization: Bearer " + token + "\r\n";
    verdict = request.find("\r\nAuthorization:") == std::string::npos ? "missing"
              : request.find(expected) != std::string::npos           ? "matches"
                                                                      : "differs";
  }
  ::close(connection);
  return verdict;
}

}  // namespace

int main(int argc, char** /*argv*/) {
  alarm(30);  // never outlive a test
  if (!env("VORN_PROBE_IGNORE_TERM").empty()) std::signal(SIGTERM, SIG_IGN);
  const std::string token = env("UIHOST_TOKEN");
  std::ofstream report;
  if (std::string path = env("VORN_PROBE_REPORT"); !path.empty()) {
    char cwd[4096] = {};
    report.open(path);
    report << "argc=" << argc << "\n"
           << "stdin=" << vorn::standin::stdinState() << "\n"
           << "stdout=" << vorn::standin::linkOf("/proc/self/fd/1") << "\n"
           << "stderr-leaked=" << (vorn::standin::stderrPipeLeaked() ? "yes" : "no") << "\n"
           << "cwd=" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << "\n"
           << "echo=" << env("VORN_PROBE_ECHO") << "\n"
           << "token=" << tokenForm(token) << "\n"
           << "tokens=" << tokenCount() << "\n";
    report.flush();
  }
  std::string lines = env("VORN_PROBE_STDERR");
  for (std::size_t start = 0; !lines.empty() && start <= lines.size();) {
    std::size_t bar = lines.find('|', start);
    if (bar == std::string::npos) bar = lines.size();
    writeAll(STDERR_FILENO, lines.substr(start, bar - start) + "\n");
    start = bar + 1;
  }
  if (std::string after = env("VORN_PROBE_LISTEN_AFTER_MS"); !after.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(after)));
  }
  if (std::string port = env("VORN_PROBE_LISTEN"); !port.empty()) {
    const bool inChild = !env("VORN_PROBE_LISTEN_IN_CHILD").empty();
    const pid_t child = inChild ? fork() : 0;
    if (child == 0) {
      const int listener = listenOn(std::stoi(port));
      if (listener < 0) {
        writeAll(STDERR_FILENO, "probe: cannot listen on 127.0.0.1:" + port + "\n");
        _exit(97);
      }
      const std::string verdict = takeRelease(listener, token);
      if (report.is_open()) report << "authorization=" << verdict << "\n" << std::flush;
      if (inChild) _exit(0);
    } else {
      int status = 0;
      waitpid(child, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 97) return 97;
    }
  }
  if (std::string sleep = env("VORN_PROBE_SLEEP_MS"); !sleep.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(sleep)));
  }
  if (std::string sig = env("VORN_PROBE_SIGNAL"); !sig.empty()) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // a crash test leaves no core file
    std::signal(std::stoi(sig), SIG_DFL);
    std::raise(std::stoi(sig));
  }
  std::string status = env("VORN_PROBE_EXIT");
  return status.empty() ? 0 : std::stoi(status);
}
