// The form of N rows (a label and a line edit per row in a grid layout, then
// "Show"), built through the typed API against the real host, with and
// without a vorn::Batch. Each iteration builds a new window and times from
// its first call to "Show" answered; the window is released untimed, and
// the next iteration starts once the host is idle again.
//   BM_FormOneCallAtATime/N: every call a request of its own.
//   BM_FormInOneBatch/N: the whole form gathered and sent as one request.
// Needs port 8000 free (run it under flock /tmp/vorn-port8000.lock).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/host_token.h"
#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/host_environment.h"
#include "support/loopback.h"
#include "bench/host_idle.h"
#include "vorn/batch.h"
#include "vorn/qt/QGridLayout.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QWidget.h"

namespace {

std::unique_ptr<vorn::test::ChildProcess> host;

bool startHost() {
  host = vorn::bench::startBuiltHost("bench_form_batch");
  if (!host) return false;
  vorn::setHostToken(vorn::test::testHostToken());
  // The host ends with its last window: one stays open while the forms come and go.
  vorn::QWidget::create(nullptr, vorn::Qt::Widget).show();
  return true;
}

/// Builds the form of `rows` rows and shows it; gives its window.
vorn::QWidget buildForm(int rows) {
  auto window = vorn::QWidget::create(nullptr, vorn::Qt::Widget);
  auto grid = vorn::QGridLayout::create(&window);
  for (int row = 0; row < rows; ++row) {
    auto label = vorn::QLabel::create("Field " + std::to_string(row), nullptr, vorn::Qt::Widget);
    auto edit = vorn::QLineEdit::create(nullptr);
    grid.addWidget(&label, row, 0, vorn::Qt::Alignment());
    grid.addWidget(&edit, row, 1, vorn::Qt::Alignment());
  }
  window.show();
  return window;
}

/// Hides and releases the form, and waits until the host has painted and
/// deleted it.
void release(const vorn::QWidget& window) {
  window.hide();
  window.deleteLater();
  vorn::bench::waitUntilIdle(host->pid());
}

void BM_FormOneCallAtATime(benchmark::State& state) {
  if (!host && !startHost()) return state.SkipWithError("no host");
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const vorn::QWidget window = buildForm(rows);
    state.PauseTiming();
    release(window);
    state.ResumeTiming();
  }
  state.counters["calls"] = 3.0 + 4.0 * rows;
}

void BM_FormInOneBatch(benchmark::State& state) {
  if (!host && !startHost()) return state.SkipWithError("no host");
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::uint64_t handle = 0;
    {
      const vorn::Batch batch;
      const vorn::QWidget window = buildForm(rows);
      handle = window.remoteHandle();  // sends the batch and waits for its answer
    }
    state.PauseTiming();
    release(vorn::QWidget(vorn::makeProxy<vorn::qt::QWidget>(handle).object()));
    state.ResumeTiming();
  }
  state.counters["calls"] = 3.0 + 4.0 * rows;
}

BENCHMARK(BM_FormOneCallAtATime)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormInOneBatch)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
