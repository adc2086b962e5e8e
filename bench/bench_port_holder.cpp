// The cost of one look at who holds the host's port, which the launch makes
// every few milliseconds while a slow host comes up. Goal: well under a
// millisecond with nobody listening (the case that repeats), a few
// milliseconds when the listener must be matched to the host's descriptors.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>

#include "launch/port_holder.h"
#include "support/loopback.h"

namespace vorn {
namespace {

void BM_NobodyListens(benchmark::State& state) {
  const auto port = static_cast<std::uint16_t>(test::unusedLoopbackPort());
  for (auto _ : state) benchmark::DoNotOptimize(findPortHolder(port, getpid()));
}
BENCHMARK(BM_NobodyListens);

void BM_TheHostListens(benchmark::State& state) {
  const test::LoopbackListener ours(0, 1);
  const auto port = static_cast<std::uint16_t>(ours.port());
  for (auto _ : state) benchmark::DoNotOptimize(findPortHolder(port, getpid()));
}
BENCHMARK(BM_TheHostListens);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
