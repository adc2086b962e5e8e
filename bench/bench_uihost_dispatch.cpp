// The host's own cost of one "SetText", in process and without HTTP: the
// generated dispatch against the hand-written table operation it replaced,
// both from the decoded message to Qt's call, and the whole router (parse
// the body, route, answer) as the served path runs it; and through the whole
// router, members whose index the host checks against the receiver's size and
// a text block whose document the host checks first. Offscreen platform.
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
  ServedCall call{nullptr};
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

/// The handle of a new object or value that `body` makes through `router`.
json referenceFrom(CallRouter& router, const std::string& body) {
  std::string made;
  router.serve(body, channelInto(made));
  return json::parse(made);
}

void serveRepeatedly(benchmark::State& state, CallRouter& router, const std::string& body) {
  for (auto _ : state) {
    std::string answer;
    router.serve(body, channelInto(answer));
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PolygonSetPointWholeRouter(benchmark::State& state) {
  CallRouter router{CallTrace()};
  const json polygon = referenceFrom(router, R"(["","","gui.NewQPolygon2","",16])");
  serveRepeatedly(state, router,
                  json::array({"", polygon["___pointer"], "gui.QPolygon", "SetPoint", 7, 3, 4}).dump());
}
BENCHMARK(BM_PolygonSetPointWholeRouter);

void BM_TextBlockLengthWholeRouter(benchmark::State& state) {
  CallRouter router{CallTrace()};
  const json document = referenceFrom(router, R"(["","","gui.NewQTextDocument2","","one line",null])");
  const json block = referenceFrom(
      router, json::array({"", document["___pointer"], "gui.QTextDocument", "FirstBlock"}).dump());
  serveRepeatedly(state, router, json::array({"", block["___pointer"], "gui.QTextBlock", "Length"}).dump());
}
BENCHMARK(BM_TextBlockLengthWholeRouter);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
