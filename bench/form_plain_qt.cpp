// The floor of bench_form: a plain in-process Qt program building the same
// form of N rows (a label and a line edit each, in a grid layout, then
// show()), timed from the first widget to show() returned. Offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_FormPlainQt(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* window = new QWidget;
    auto* grid = new QGridLayout(window);
    for (int row = 0; row < rows; ++row) {
      auto* label = new QLabel(QStringLiteral("Field %1").arg(row));
      auto* edit = new QLineEdit;
      grid->addWidget(label, row, 0);
      grid->addWidget(edit, row, 1);
    }
    window->show();
    state.PauseTiming();
    window->hide();
    delete window;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FormPlainQt)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
