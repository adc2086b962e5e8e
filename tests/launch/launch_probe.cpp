// A stand-in host for the launch tests. Run with no arguments, it takes its
// orders from the environment:
//   VORN_PROBE_REPORT  file to write what it saw: argc, stdin (eof/data/error),
//                      stdout's target, whether a descriptor other than 2 is
//                      its stderr pipe, its working directory, VORN_PROBE_ECHO
//   VORN_PROBE_STDERR  lines to write on stderr, separated by "|"
//   VORN_PROBE_SIGNAL  a signal to end itself with
//   VORN_PROBE_EXIT    its exit status (default 0)
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string linkOf(const std::string& path) {
  char target[512] = {};
  ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n));
}

bool stderrPipeLeaked() {
  const std::string stderrTarget = linkOf("/proc/self/fd/2");
  for (int fd = 3; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 && linkOf("/proc/self/fd/" + std::to_string(fd)) == stderrTarget) return true;
  }
  return false;
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** /*argv*/) {
  if (std::string report = env("VORN_PROBE_REPORT"); !report.empty()) {
    char byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    char cwd[4096] = {};
    std::ofstream out(report);
    out << "argc=" << argc << "\n"
        << "stdin=" << (n == 0 ? "eof" : n > 0 ? "data" : "error") << "\n"
        << "stdout=" << linkOf("/proc/self/fd/1") << "\n"
        << "stderr-leaked=" << (stderrPipeLeaked() ? "yes" : "no") << "\n"
        << "cwd=" << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << "\n"
        << "echo=" << env("VORN_PROBE_ECHO") << "\n";
  }
  std::string lines = env("VORN_PROBE_STDERR");
  for (std::size_t start = 0; !lines.empty() && start <= lines.size();) {
    std::size_t bar = lines.find('|', start);
    if (bar == std::string::npos) bar = lines.size();
    writeAll(STDERR_FILENO, lines.substr(start, bar - start) + "\n");
    start = bar + 1;
  }
  if (std::string sig = env("VORN_PROBE_SIGNAL"); !sig.empty()) {
    std::signal(std::stoi(sig), SIG_DFL);
    std::raise(std::stoi(sig));
  }
  std::string status = env("VORN_PROBE_EXIT");
  return status.empty() ? 0 : std::stoi(status);
}
