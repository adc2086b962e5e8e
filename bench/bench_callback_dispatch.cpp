// From a "sync:" line written on a pipe read by the ErrorStreamReader to its
// result POST arriving at the server, next to one plain callHost round trip
// to the same server. Both report the median and the 99th percentile. Lines
// run in order on the delivery thread; with --concurrent_handlers, on the
// pool of workers (HostSettings::concurrentHandlers), for comparison.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/loopback_http_server.h"
#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "callbacks/callback_registry.h"
#include "callbacks/error_stream_reader.h"
#include "toolkit/host_error_stream.h"
#include "transport/post_to_host.h"
#include "vorn/host_settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorn::bench::LoopbackHttpServer;

// Counts the result POSTs of callback lines as the server receives them.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable changed;
  long count = 0;
};

Arrivals gArrivals;
int gLineWriter = -1;

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_CallbackLineToResultPost(benchmark::State& state) {
  const std::string line = "sync:[1,\"ConnectClicked\",false]\n";
  std::vector<double> micros;
  micros.reserve(100000);
  for (auto _ : state) {
    long before;
    {
      std::lock_guard<std::mutex> lock(gArrivals.mutex);
      before = gArrivals.count;
    }
    const auto start = Clock::now();
    if (::write(gLineWriter, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      state.SkipWithError("cannot write the line");
      break;
    }
    std::unique_lock<std::mutex> lock(gArrivals.mutex);
    gArrivals.changed.wait(lock, [&] { return gArrivals.count > before; });
    const std::chrono::duration<double> took = Clock::now() - start;
    lock.unlock();
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  reportPercentiles(state, micros);
}
BENCHMARK(BM_CallbackLineToResultPost)->UseManualTime();

void BM_CallHostRoundTrip(benchmark::State& state) {
  std::vector<double> micros;
  micros.reserve(100000);
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(vorn::callHost(vorn::Array{"", std::uint64_t{1}, "widgets.QLabel",
                                                        "SetText", "Clicked: 1"}));
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  reportPercentiles(state, micros);
}
BENCHMARK(BM_CallHostRoundTrip)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--concurrent_handlers") continue;
    vorn::hostSettings().concurrentHandlers = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  LoopbackHttpServer server([](const httplib::Request& req, httplib::Response& res) {
    // Not a text type, so that the server does not gzip the answers.
    res.set_content(req.path == "/syncCallIntoLocal" ? "null" : "", "application/octet-stream");
    if (req.path == "/syncCallIntoRemoteResponse") {
      {
        std::lock_guard<std::mutex> lock(gArrivals.mutex);
        ++gArrivals.count;
      }
      gArrivals.changed.notify_all();
    }
  });
  vorn::seams::setHostBaseUrl(server.baseUrl());
  vorn::registerCallable(1, "ConnectClicked", vorn::makeCallable([](bool) {}));

  int fds[2];
  if (::pipe(fds) != 0) return 1;
  gLineWriter = fds[1];
  std::thread(vorn::serveHostErrorStream, fds[0]).detach();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::close(fds[1]);  // the reader ends at the end of its stream
  vorn::seams::closeIdleHostConnections();
  return 0;
}
