// What an idle host costs. Runs the built uihost offscreen (with a launch
// token), connects a client that shows a window and keeps its connection,
// then holds extra idle connections open and measures the host over a span
// of SECONDS (default 10):
//   wake-ups/s  voluntary + involuntary context switches of all its threads
//               (/proc/<pid>/task/*/status)
//   CPU %       utime + stime (/proc/<pid>/stat) over wall time
//   threads, RSS (/proc/<pid>/status)
// Rows: a plain Qt program showing one window (idle_qt_window, the floor),
// the host with its client and 50 idle connections, and with as many as it
// keeps (up to 2,000 asked for). An idle connection made one request with
// the token and keeps alive, as a client's pool does: the host closes one
// that shows no token within a second.
// Another host can be measured beside it: VORN_BASELINE_UIHOST=<path>.
//   bench_uihost_idle [SECONDS]      (needs port 8000 free)
#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/loopback.h"
#include "support/process_facts.h"
#include "support/host_environment.h"

#ifndef VORN_BENCH_DIR
#define VORN_BENCH_DIR "build/bench"
#endif

namespace {

using json = nlohmann::json;

/// Starts `program` as a host would be started, its output on the null device.
std::unique_ptr<vorn::test::ChildProcess> spawn(const std::string& program) {
  vorn::test::ChildSetup setup;
  setup.program = program;
  setup.environment = vorn::test::hostEnvironment();
  auto child = std::make_unique<vorn::test::ChildProcess>(setup);
  if (!child->started()) return nullptr;
  return child;
}

/// A connection to the host, or -1; gives up after two seconds (a host with
/// a short listen backlog lets connections wait for SYN retries).
int connectToHost() {
  return vorn::test::connectToLoopback(8000, std::chrono::milliseconds(0), std::chrono::seconds(2));
}

/// Sends `request` on `fd` and reads its bodiless answer; true for a 200.
bool answeredOk(int fd, const std::string& request) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string answer;
  char buffer[1024];
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer.rfind("HTTP/1.1 200 ", 0) == 0;
}

bool waitUntilListening(vorn::test::ChildProcess& child) {
  for (int i = 0; i < 2000; ++i) {
    if (child.poll()) return false;
    const int fd = connectToHost();
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long statusField(const std::string& status, const std::string& name) {
  const auto at = status.find(name + ":");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + name.size() + 1);
}

struct Sample {
  long switches = 0;     // context switches of every thread
  double cpuSeconds = 0;  // user + system
  long threads = 0;
  long rssKiB = 0;
  std::chrono::steady_clock::time_point at;
};

Sample sample(pid_t pid) {
  Sample s;
  s.at = std::chrono::steady_clock::now();
  const std::string base = "/proc/" + std::to_string(pid);
  if (DIR* tasks = ::opendir((base + "/task").c_str())) {
    while (dirent* task = ::readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      const std::string status = readFile(base + "/task/" + task->d_name + "/status");
      s.switches += statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
    }
    ::closedir(tasks);
  }
  const std::string status = readFile(base + "/status");
  s.threads = statusField(status, "Threads");
  s.rssKiB = statusField(status, "VmRSS");
  s.cpuSeconds = vorn::test::processCpuSeconds(pid).value_or(0);
  return s;
}

void report(const std::string& what, const Sample& before, const Sample& after) {
  const double seconds = std::chrono::duration<double>(after.at - before.at).count();
  std::printf("%-58s %10.1f %8.2f %8ld %9.1f\n", what.c_str(),
              static_cast<double>(after.switches - before.switches) / seconds,
              100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds, after.threads,
              static_cast<double>(after.rssKiB) / 1024.0);
}

void measureSpan(const std::string& what, pid_t pid, int seconds) {
  const Sample before = sample(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  report(what, before, sample(pid));
}

void measureHost(const std::string& label, const std::string& program, int seconds) {
  const auto child = spawn(program);  // killed and reaped when this returns
  if (!child || !waitUntilListening(*child)) {
    std::fprintf(stderr, "bench_uihost_idle: %s did not start\n", program.c_str());
    return;
  }
  const pid_t pid = child->pid();
  httplib::Client client("127.0.0.1", 8000);
  client.set_keep_alive(true);
  client.set_read_timeout(30, 0);
  client.set_default_headers({{"Authorization", "Bearer " + vorn::test::testHostToken()}});
  auto window = client.Post("/syncCallIntoLocal", R"(["","","widgets.NewQMainWindow","",null,0])", "text");
  const json reference = window ? json::parse(window->body, nullptr, false) : json();
  if (!reference.is_object()) {
    std::fprintf(stderr, "bench_uihost_idle: %s gave no window\n", program.c_str());
    return;
  }
  client.Post("/syncCallIntoLocal", json::array({"", reference["___pointer"], "widgets.QMainWindow", "Show"}).dump(),
              "text");

  std::vector<int> idle;
  // Within 30 s: a host with a short listen backlog takes its connections
  // only as fast as SYN retries come.
  const std::string keptAlive = "POST /asyncCallIntoRemoteResponse HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n"
                                "Authorization: Bearer " + vorn::test::testHostToken() +
                                "\r\nContent-Length: 0\r\n\r\n";
  auto openIdle = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (idle.size() < count && std::chrono::steady_clock::now() < deadline) {
      const int fd = connectToHost();
      if (fd < 0) break;
      if (!answeredOk(fd, keptAlive)) {  // every slot is taken
        ::close(fd);
        break;
      }
      idle.push_back(fd);
    }
  };
  openIdle(50);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // let start-up settle
  measureSpan(label + ": a client and 50 idle connections", pid, seconds);
  const long rssBefore = sample(pid).rssKiB;
  openIdle(2000);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Sample crowded = sample(pid);
  measureSpan(label + ": a client and " + std::to_string(idle.size()) + " idle connections", pid, seconds);
  std::printf("%-58s %+.1f MiB RSS for %zu more idle connections\n", (label + ":").c_str(),
              static_cast<double>(crowded.rssKiB - rssBefore) / 1024.0, idle.size() - 50);
  for (int fd : idle) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  const std::string binDir = vorn::bench::builtBinDir();

  const std::string span = "measured over " + std::to_string(seconds) + " s";
  std::printf("%-58s %10s %8s %8s %9s\n", span.c_str(), "wake-ups/s", "CPU %", "threads", "RSS MiB");
  if (const auto floor = spawn(std::string(VORN_BENCH_DIR) + "/idle_qt_window")) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    measureSpan("plain Qt program with one window (floor)", floor->pid(), seconds);
  }
  measureHost("uihost", binDir + "/uihost", seconds);
  if (const char* baseline = std::getenv("VORN_BASELINE_UIHOST"); baseline != nullptr && *baseline != '\0') {
    measureHost("baseline uihost", baseline, seconds);
  }
  return 0;
}
