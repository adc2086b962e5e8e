// What releasing a value object with its last wrapper costs, through the
// typed API against the real host: a font made, given to a label, and dropped.
//   BM_FontReleasedWithItsWrapper: the release sent at once and waited for
//     (three requests: create, setFont, DestroyQFont).
//   BM_FontKeptInTheHost: the same without the release (keepInHost), the
//     floor of a release that would cost nothing (two requests).
//   BM_FontsReleasedInABatch/N: N fonts made, given and dropped inside a
//     vorn::Batch, their releases gathered with the rest (one request); per
//     font.
// Needs port 8000 free (run it under flock /tmp/vorn-port8000.lock).
#include <benchmark/benchmark.h>

#include <memory>

#include "base/host_token.h"
#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/host_environment.h"
#include "vorn/batch.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QWidget.h"

namespace {

std::unique_ptr<vorn::test::ChildProcess> host;
vorn::QLabel label;

bool startHost() {
  host = vorn::bench::startBuiltHost("bench_value_release");
  if (!host) return false;
  vorn::setHostToken(vorn::test::testHostToken());
  // The host ends with its last window: this one stays open.
  const auto window = vorn::QWidget::create();
  window.show();
  label = vorn::QLabel::create("text", window);
  return true;
}

void useFont(bool keep) {
  const auto font = vorn::QFont::create("Serif", 12);
  label.setFont(font);
  if (keep) font.keepInHost();
}

void BM_FontReleasedWithItsWrapper(benchmark::State& state) {
  if (!host && !startHost()) return state.SkipWithError("no host");
  for (auto _ : state) useFont(false);
}

void BM_FontKeptInTheHost(benchmark::State& state) {
  if (!host && !startHost()) return state.SkipWithError("no host");
  for (auto _ : state) useFont(true);
}

void BM_FontsReleasedInABatch(benchmark::State& state) {
  if (!host && !startHost()) return state.SkipWithError("no host");
  const auto fonts = state.range(0);
  for (auto _ : state) {
    const vorn::Batch batch;
    for (std::int64_t i = 0; i < fonts; ++i) useFont(false);
  }
  state.SetItemsProcessed(state.iterations() * fonts);
}

BENCHMARK(BM_FontReleasedWithItsWrapper)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FontKeptInTheHost)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FontsReleasedInABatch)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
