// The host's own cost of one "SetText", in process and without HTTP: the
// generated dispatch against the hand-written table operation it replaced,
// both from the decoded message to Qt's call, and the whole router (parse
// the body, route, answer) as the served path runs it. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "uihost/routing/call_message.h"
#include "uihost/routing/call_router.h"
#include "uihost/routing/call_trace.h"
#include "uihost/callbacks/callback_delivery.h"
#include "uihost/operations/dialog_runs.h"
#include "uihost/operations/generated_dispatch.h"
#include "uihost/routing/object_table.h"
#include "uihost/server/reply_channel.h"
#include "uihost/callbacks/signal_connections.h"
#include "uihost/operations/table_operations.h"

namespace {

using namespace vorn::uihost;
using json = nlohmann::json;

struct Host {
  CallTrace trace;
  ObjectTable table;
  CallbackDelivery delivery{trace};
  SignalConnections connections{delivery};
  DialogRuns dialogs{trace};
  QLabel label;
  CallMessage message;

  Host() {
    const auto handle = table.add(&label, "widgets.QLabel");
    message = parseCallMessage(json::array({"", *handle, "widgets.QLabel", "SetText", "Clicked: 1"}));
  }
};

void BM_SetTextGeneratedDispatch(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    auto answer = runGeneratedMethod(host.message, &host.label, host.table, host.connections);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetTextGeneratedDispatch);

void BM_SetTextTableOperation(benchmark::State& state) {
  Host host;
  ServedCall call{nullptr, false, {}};
  OperationContext context{host.table, host.connections, host.dialogs, call};
  for (auto _ : state) {
    auto answer = runTableMethod(host.message, &host.label, &QLabel::staticMetaObject, context);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetTextTableOperation);

// A reply channel whose answer lands in `text`; the router answers these
// calls before serve returns.
ReplyChannelPtr channelInto(std::string& text) {
  return std::make_shared<ReplyChannel>([&text](std::string answer) { text = std::move(answer); });
}

void BM_SetTextWholeRouter(benchmark::State& state) {
  CallRouter router{CallTrace()};
  std::string created;
  router.serve(R"(["","","widgets.NewQLabel2","","x",null,0])", channelInto(created));
  const json label = json::parse(created);
  const std::string body =
      json::array({"", label["___pointer"], "widgets.QLabel", "SetText", "Clicked: 1"}).dump();
  for (auto _ : state) {
    std::string answer;
    router.serve(body, channelInto(answer));
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetTextWholeRouter);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
