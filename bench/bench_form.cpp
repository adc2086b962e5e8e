// The form of N rows (a label and a line edit each, in a grid layout, then
// Show) built through the toolkit's typed API against the real uihost, timed
// from the first call to the answer of "Show". Its plain Qt counterpart is
// bench/form_plain_qt.cpp; bench/run-table prints the two side by side.
// Starts the built uihost offscreen on port 8000 (needs the port free).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "base/host_token.h"
#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/host_environment.h"
#include "support/loopback.h"
#include "bench/host_idle.h"
#include "vorn/qt/QGridLayout.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QWidget.h"

namespace {


std::unique_ptr<vorn::test::ChildProcess> gHost;

// Builds and shows the form; gives its window so the caller can delete it.
vorn::QWidget buildForm(int rows) {
  const vorn::Qt::WindowFlags noFlags = vorn::Qt::Widget;
  auto window = vorn::QWidget::create(nullptr, noFlags);
  auto grid = vorn::QGridLayout::create(&window);
  for (int row = 0; row < rows; ++row) {
    auto label = vorn::QLabel::create("Field " + std::to_string(row), nullptr, noFlags);
    auto edit = vorn::QLineEdit::create(nullptr);
    grid.addWidget(&label, row, 0, vorn::Qt::Alignment());
    grid.addWidget(&edit, row, 1, vorn::Qt::Alignment());
  }
  window.show();
  return window;
}

void BM_FormOnHost(benchmark::State& state) {
  if (!gHost) {
    state.SkipWithError("the host did not start");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vorn::QWidget window = buildForm(rows);
    state.PauseTiming();
    window.hide();
    window.deleteLater();
    vorn::bench::waitUntilIdle(gHost->pid());  // painted and deleted
    state.ResumeTiming();
  }
  state.counters["calls"] = 3 + 4.0 * rows;
}
BENCHMARK(BM_FormOnHost)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vorn::setHostToken(vorn::test::testHostToken());
  gHost = vorn::bench::startBuiltHost("bench_form");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gHost.reset();
  return 0;
}
