// The host's serving cost. The built uihost runs offscreen as a child
// process; side by side, the same requests go to a minimal loopback server
// (null_http_server.h) that answers "null" and does nothing else, so the
// difference is what the host adds (reading, decoding, the Qt call, the
// answer).
//   BM_SetTextOnHost / BM_SetTextOnNullServer: "SetText" on a label, from 1
//     and from 8 client threads, each with its own kept-alive connection,
//     posted by the program's own client (libcurl, one write per request).
//   BM_SetTextOnEpollFloor: the same requests to epoll_floor_server, a child
//     process that answers them on one epoll thread and does nothing else:
//     its server_cpu_us is the least a one-thread server costs per call here.
//   BM_SetTextWhileCrowded: "SetText" on the program's kept-alive connection
//     while 2,000 idle connections and 300 that send half a header are open.
//   BM_StartUpToShow: the program's 28 start-up messages, from
//     "core.QCoreApplication_Instance" to the answer of "Show".
//   BM_HostLaunchToFirstAnswer: from spawning uihost to the answer of its
//     first call (the program gives it three seconds).
// Needs port 8000 free (run it under flock /tmp/vorn-port8000.lock).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/process_facts.h"
#include "support/host_environment.h"
#include "support/loopback.h"
#include "bench/null_http_server.h"
#include "transport/http_client.h"

namespace {

using json = nlohmann::json;

constexpr int kHostPort = 8000;
std::unique_ptr<vorn::test::ChildProcess> host;  ///< the running uihost, if any
int nullServerPort = 0;
std::uint64_t labelHandle = 0;

/// Spawns uihost and waits until it answers a call; false on failure.
bool startHost() {
  // Polled every millisecond: the launch benchmark times this wait.
  host = vorn::bench::startBuiltHost("bench_uihost", kHostPort);
  return host != nullptr;
}

/// Kills and reaps the host, if one runs.
void stopHost() { host.reset(); }

std::unique_ptr<httplib::Client> client(int port) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_keep_alive(true);
  c->set_tcp_nodelay(true);  // as libcurl, the program's client, does
  c->set_read_timeout(60, 0);
  c->set_default_headers({{"Authorization", "Bearer " + vorn::test::testHostToken()}});
  return c;
}

json call(httplib::Client& c, const json& message) {
  auto result = c.Post("/syncCallIntoLocal", message.dump(), "text");
  if (!result) return "<no answer>";
  return json::parse(result->body, nullptr, false);
}

std::uint64_t handleOf(const json& answer) {
  return answer.is_object() && answer.contains("___pointer") ? answer["___pointer"].get<std::uint64_t>() : 0;
}

void BM_HostLaunchToFirstAnswer(benchmark::State& state) {
  stopHost();
  for (auto _ : state) {
    if (!startHost()) {
      state.SkipWithError("the host did not start");
      break;
    }
    auto c = client(kHostPort);
    if (handleOf(call(*c, json::array({"", "", "core.QCoreApplication_Instance", ""}))) == 0) {
      state.SkipWithError("no answer");
      break;
    }
    state.PauseTiming();
    stopHost();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostLaunchToFirstAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

/// The shared host and its label for the serving benchmarks.
bool ensureSharedHost() {
  if (host && labelHandle != 0) return true;
  if (!startHost()) return false;
  auto c = client(kHostPort);
  labelHandle = handleOf(call(*c, json::array({"", "", "widgets.NewQLabel2", "", "Clicked: 0", nullptr, 0})));
  return labelHandle != 0;
}

std::unique_ptr<vorn::test::ChildProcess> floorServer;  ///< the running epoll_floor_server, if any
int floorServerPort = 0;

/// Starts epoll_floor_server on a listener made here; false on failure.
bool startFloorServer() {
  const vorn::test::LoopbackListener listener(0, SOMAXCONN);
  if (!listener.listening()) return false;
  vorn::test::ChildSetup setup;
  setup.program = std::string(VORN_BENCH_DIR) + "/epoll_floor_server";
  setup.in = vorn::test::ChildStream::descriptor(listener.fd());
  setup.err = vorn::test::ChildStream::inherit();
  floorServer = std::make_unique<vorn::test::ChildProcess>(setup);
  if (!floorServer->started()) return false;
  floorServerPort = listener.port();  // the child holds its own copy of the socket
  return true;
}

/// CPU time the process has used so far, all its threads, in microseconds;
/// -1 when unreadable.
double cpuMicros(const vorn::test::ChildProcess* process) {
  if (process == nullptr) return -1;
  const std::optional<double> seconds = vorn::test::processCpuSeconds(process->pid());
  return seconds ? *seconds * 1e6 : -1;
}

/// Starts the shared host and its label once, for every benchmark that
/// needs it (the label's handle is the one every "SetText" names).
bool sharedHostStarted() {
  static std::once_flag started;
  static bool hostReady = false;
  std::call_once(started, [] { hostReady = ensureSharedHost(); });
  return hostReady;
}

/// Posts "SetText" to the server on `port`; with one client, counts the CPU
/// time of `server` (when given) per call as `cpuCounter`.
void setTextRequests(benchmark::State& state, int port, const vorn::test::ChildProcess* server = nullptr,
                     const char* cpuCounter = nullptr) {
  if (port == kHostPort && !sharedHostStarted()) {
    state.SkipWithError("the host did not start");
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/syncCallIntoLocal";
  const std::string authorization = "Authorization: Bearer " + vorn::test::testHostToken();
  const json message = json::array({"", labelHandle, "widgets.QLabel", "SetText", "Clicked: 1"});
  const std::string body = message.dump();
  vorn::HttpAnswer answer;
  // Connected before timing starts.
  if (!vorn::httpPost(url, body, &answer, authorization).ok() || answer.body != "null") {
    state.SkipWithError("the call failed");
    return;
  }
  // With one client, what the server spends per call (tick-grained: run
  // for a second or more).
  const bool countCpu = server != nullptr && state.threads() == 1;
  const double cpuBefore = countCpu ? cpuMicros(server) : -1;
  for (auto _ : state) {
    if (!vorn::httpPost(url, body, &answer, authorization).ok() || answer.body != "null") {
      state.SkipWithError("the call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (const double cpuAfter = countCpu ? cpuMicros(server) : -1; cpuBefore >= 0 && cpuAfter >= 0) {
    state.counters[cpuCounter] = (cpuAfter - cpuBefore) / static_cast<double>(state.iterations());
  }
}

void BM_SetTextOnHost(benchmark::State& state) {
  setTextRequests(state, kHostPort, sharedHostStarted() ? host.get() : nullptr, "host_cpu_us");
}
void BM_SetTextOnNullServer(benchmark::State& state) { setTextRequests(state, nullServerPort); }
void BM_SetTextOnEpollFloor(benchmark::State& state) {
  if (!floorServer) {
    state.SkipWithError("epoll_floor_server did not start");
    return;
  }
  setTextRequests(state, floorServerPort, floorServer.get(), "server_cpu_us");
}
BENCHMARK(BM_SetTextOnHost)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SetTextOnNullServer)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SetTextOnEpollFloor)->Threads(1)->Threads(8)->UseRealTime();

/// A connection to 127.0.0.1:8000 that sends `prefix` and nothing more; -1
/// when none could be made within two seconds.
int crowdConnection(const char* prefix) {
  const int fd = vorn::test::connectToLoopback(kHostPort, std::chrono::milliseconds(0), std::chrono::seconds(2));
  if (fd < 0) return -1;
  ::send(fd, prefix, std::strlen(prefix), MSG_NOSIGNAL);
  return fd;
}

void BM_SetTextWhileCrowded(benchmark::State& state) {
  if (!ensureSharedHost()) {
    state.SkipWithError("the host did not start");
    return;
  }
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  auto c = client(kHostPort);
  const json message = json::array({"", labelHandle, "widgets.QLabel", "SetText", "Clicked: 1"});
  const std::string body = message.dump();
  if (!c->Post("/syncCallIntoLocal", body, "text")) {  // connected before the crowd comes
    state.SkipWithError("the call failed");
    return;
  }
  std::vector<int> crowd;
  for (int i = 0; i < 300; ++i) crowd.push_back(crowdConnection("POST /syncCallIntoLocal HTTP/1.1\r\nHo"));
  for (int i = 0; i < 2000; ++i) crowd.push_back(crowdConnection(""));
  for (auto _ : state) {
    auto result = c->Post("/syncCallIntoLocal", body, "text");
    if (!result || result->body != "null") {
      state.SkipWithError("the call failed");
      break;
    }
  }
  for (int fd : crowd) {
    if (fd >= 0) ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetTextWhileCrowded)->UseRealTime();

json ref(std::uint64_t handle, const char* cls) { return {{"___className", cls}, {"___pointer", handle}}; }

/// The program's start-up, message for message; false when an answer is off.
bool startUp(httplib::Client& c) {
  const char* W = "widgets.QMainWindow";
  const char* V = "widgets.QVBoxLayout";
  const char* Q = "widgets.QWidget";
  auto nu = [&](const char* op, json args = json::array()) {
    json m = json::array({"", "", op, ""});
    for (auto& a : args) m.push_back(a);
    return handleOf(call(c, m));
  };
  auto on = [&](std::uint64_t h, const char* cls, const char* method, json args = json::array()) {
    json m = json::array({"", h, cls, method});
    for (auto& a : args) m.push_back(a);
    return call(c, m);
  };
  if (nu("core.QCoreApplication_Instance") == 0) return false;
  const auto win = nu("widgets.NewQMainWindow", {nullptr, 0});
  on(win, W, "SetWindowTitle", {"Vorn Qt Example"});
  on(win, W, "SetMinimumSize2", {400, 200});
  const auto central = nu("widgets.NewQWidget", {nullptr, 0});
  on(win, W, "SetCentralWidget", {ref(central, Q)});
  const auto centralLayout = nu("widgets.NewQVBoxLayout");
  const auto bar = handleOf(on(win, W, "MenuBar"));
  const auto menu = handleOf(on(bar, "widgets.QMenuBar", "AddMenu2", {"&File"}));
  const auto open = handleOf(on(menu, "widgets.QMenu", "AddAction", {"&Open"}));
  on(open, "widgets.QAction", "ConnectTriggered", {"___REMOTE_CALLBACK___"});
  const auto panel = nu("widgets.NewQWidget", {nullptr, 0});
  on(panel, Q, "SetFixedHeight", {200});
  on(panel, Q, "SetFixedWidth", {100});
  const auto panelLayout = nu("widgets.NewQVBoxLayout");
  on(panel, Q, "SetLayout", {ref(panelLayout, V)});
  const auto content = nu("widgets.NewQWidget", {nullptr, 0});
  const auto contentLayout = nu("widgets.NewQVBoxLayout");
  const auto label = nu("widgets.NewQLabel2", {"Clicked: 0", nullptr, 0});
  const auto button = nu("widgets.NewQPushButton2", {"Click Me!", nullptr});
  on(button, "widgets.QPushButton", "ConnectClicked", {"___REMOTE_CALLBACK___"});
  on(contentLayout, V, "AddWidget", {ref(button, "widgets.QPushButton"), 0, 132});
  on(contentLayout, V, "AddWidget", {ref(label, "widgets.QLabel"), 0, 132});
  on(content, Q, "SetLayout", {ref(contentLayout, V)});
  on(panelLayout, V, "AddWidget", {ref(content, Q), 0, 132});
  on(centralLayout, V, "AddWidget", {ref(panel, Q), 0, 132});
  on(central, Q, "SetLayout", {ref(centralLayout, V)});
  const bool shown = on(win, W, "Show").is_null();
  // Keep the many benchmark windows from piling up on screen.
  on(win, W, "Hide");
  return shown && open != 0 && label != 0;
}

void BM_StartUpToShow(benchmark::State& state) {
  if (!ensureSharedHost()) {
    state.SkipWithError("the host did not start");
    return;
  }
  auto c = client(kHostPort);
  for (auto _ : state) {
    if (!startUp(*c)) {
      state.SkipWithError("a start-up answer was off");
      break;
    }
  }
  state.counters["messages"] = 28;
}
BENCHMARK(BM_StartUpToShow)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const vorn::bench::NullHttpServer nullServer;
  nullServerPort = nullServer.port();
  if (!startFloorServer()) std::fprintf(stderr, "bench_uihost: cannot start epoll_floor_server\n");

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  stopHost();
  floorServer.reset();
  return 0;
}
