// The host's own cost of one "SetText", in process and without HTTP: the
// dispatch against Qt's own call with the text read from the message by
// hand, both from the decoded message to Qt's call, and the whole router (parse
// the body, route, answer) as the served path runs it; through the whole
// router, members whose index the host checks against the receiver's size and
// a text block whose document the host checks first. Beside them, what the
// checks on texts and files add to a call: a text argument read plainly and
// through its rich-text bound, and a file opened unguarded and on the
// guarded thread. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "host/routing/call_message.h"
#include "host/call_router.h"
#include "host/routing/call_trace.h"
#include "host/routing/host_log.h"
#include "host/callbacks/callback_delivery.h"
#include "host/operations/dialog_runs.h"
#include "host/operations/generated_dispatch.h"
#include "host/routing/object_table.h"
#include "host/server/reply_channel.h"
#include "host/callbacks/signal_connections.h"
#include "host/operations/call_arguments.h"
#include "host/operations/text_bounds.h"
#include "host/process/file_open_guard.h"

#include <fcntl.h>
#include <unistd.h>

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

void BM_SetTextDirectQtCall(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    expectArgCount(host.message.args, 1);
    host.label.setText(textArg(host.message.args[0], "text"));
    benchmark::DoNotOptimize(host.label);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetTextDirectQtCall);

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

/// A label's text and a 2 KB page of rich text.
json pageOfRichText() {
  std::string page = "<h1>Title</h1>";
  for (int i = 0; i < 36; ++i) page += "<p>A <b>short</b> paragraph of <i>text</i>.</p>";
  return page + "<ul><li>one<li>two<li>three</ul><table><tr><td>a<td>b<tr><td>c<td>d</table>";
}
const json kTexts[] = {"Clicked: <b>1</b>", pageOfRichText()};

void BM_ReadTextPlain(benchmark::State& state) {
  const json& text = kTexts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(textArg(text, "text"));
}
void BM_ReadTextBounded(benchmark::State& state) {
  const json& text = kTexts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(boundedTextArg(text, "text", TextBound::RichText));
}
/// What Qt itself takes for the same texts, as a text document's HTML.
void BM_QtSetHtml(benchmark::State& state) {
  const QString html = textArg(kTexts[state.range(0)], "text");
  QTextDocument document;
  for (auto _ : state) document.setHtml(html);
}
BENCHMARK(BM_ReadTextPlain)->Arg(0)->Arg(1);
BENCHMARK(BM_QtSetHtml)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadTextBounded)->Arg(0)->Arg(1);

/// Opens and closes the benchmark's own executable, a regular file.
void openAndClose(benchmark::State& state) {
  for (auto _ : state) {
    const int descriptor = guardedOpenAt(AT_FDCWD, "/proc/self/exe", O_RDONLY | O_CLOEXEC, 0);
    if (descriptor < 0) {
      state.SkipWithError("cannot open");
      break;
    }
    ::close(descriptor);
  }
}
void BM_OpenUnguarded(benchmark::State& state) { openAndClose(state); }
void BM_OpenGuarded(benchmark::State& state) {
  guardFileOpensOnThisThread(reportError);  // from here on, for the rest of the run
  openAndClose(state);
}
// In this order: the guard stays on the thread once set.
BENCHMARK(BM_OpenUnguarded);
BENCHMARK(BM_OpenGuarded);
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
