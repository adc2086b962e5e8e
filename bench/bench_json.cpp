// Encoding and decoding speed of the application's start-up traffic: the 28
// call messages that building the main window sends, and their typical
// answers. Goal: at least a million messages a second on one core, each way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "vorn/proxy_classes.h"
#include "protocol/wire.h"

namespace vorn {
namespace {

// Lays out a call on an existing object as one flat array: an empty string, the handle, the class
// name, the method name, then the arguments from index 4 on. For example, method(window,
// "SetMinimumSize2", {400, 200}) gives six elements, with 4200112 at index 1 and 400 at index 4.
template <class K>
Value method(const Proxy<K>& receiver, const char* name, Array arguments = {}) {
  // `arguments` is the function's own copy, so its elements can be moved out below without
  // touching the caller's values.
  Array message{"", receiver.handle(), receiver.className(), name};
  for (Value& argument : arguments) message.push_back(std::move(argument));
  return Value(std::move(message));
}

// Keeps the same four leading slots as method(), but with no receiver: the handle slot is an empty
// string, the name sits in the third slot and the fourth stays empty. Arguments therefore start at
// index 4 here too.
Value constructor(const char* name, Array arguments = {}) {
  Array message{"", "", name, ""};
  for (Value& argument : arguments) message.push_back(std::move(argument));
  return Value(std::move(message));
}

// The 28 messages, built as the toolkit operations build them.
std::vector<Value> startupMessages() {
  // These handles are fixed numbers that match the ones in startupAnswers(), so requests and
  // answers describe the same objects. No host is contacted; change a handle in both places.
  const auto window = makeProxy<qt::QMainWindow>(4200112);
  const auto central = makeProxy<qt::QWidget>(4200368);
  const auto centralLayout = makeProxy<qt::QVBoxLayout>(4200624);
  const auto menuBar = makeProxy<qt::QMenuBar>(4200880);
  const auto fileMenu = makeProxy<qt::QMenu>(4201136);
  const auto openAction = makeProxy<qt::QAction>(4201392);
  const auto panel = makeProxy<qt::QWidget>(4201648);
  const auto panelLayout = makeProxy<qt::QVBoxLayout>(4201904);
  const auto content = makeProxy<qt::QWidget>(4202160);
  const auto contentLayout = makeProxy<qt::QVBoxLayout>(4202416);
  const auto label = makeProxy<qt::QLabel>(4202672);
  const auto button = makeProxy<qt::QPushButton>(4202928);
  const Value noParent = Proxy<qt::QWidget>();
  const Value noFlags = Enum{0};
  // Wrapped in Enum, while the stretch below is a plain 64-bit integer, so the AddWidget messages
  // carry both kinds of value.
  const Value center = Enum{132};
  const Value stretch = std::int64_t{0};
  // The order follows startupAnswers() entry by entry: the eighth message, "MenuBar", goes with
  // the eighth answer, the QMenuBar reference.
  return {
      constructor("core.QCoreApplication_Instance"),
      constructor("widgets.NewQMainWindow", {noParent, noFlags}),
      method(window, "SetWindowTitle", {"Vorn Qt Example"}),
      method(window, "SetMinimumSize2", {std::int64_t{400}, std::int64_t{200}}),
      constructor("widgets.NewQWidget", {noParent, noFlags}),
      method(window, "SetCentralWidget", {Proxy<qt::QWidget>(central)}),
      constructor("widgets.NewQVBoxLayout"),
      method(window, "MenuBar"),
      method(menuBar, "AddMenu2", {"&File"}),
      method(fileMenu, "AddAction", {"&Open"}),
      method(openAction, "ConnectTriggered", {"___REMOTE_CALLBACK___"}),
      constructor("widgets.NewQWidget", {noParent, noFlags}),
      method(panel, "SetFixedHeight", {std::int64_t{200}}),
      method(panel, "SetFixedWidth", {std::int64_t{100}}),
      constructor("widgets.NewQVBoxLayout"),
      method(panel, "SetLayout", {panelLayout}),
      constructor("widgets.NewQWidget", {noParent, noFlags}),
      constructor("widgets.NewQVBoxLayout"),
      constructor("widgets.NewQLabel2", {"Clicked: 0", noParent, noFlags}),
      constructor("widgets.NewQPushButton2", {"Click Me!", noParent}),
      method(button, "ConnectClicked", {"___REMOTE_CALLBACK___"}),
      method(contentLayout, "AddWidget", {button, stretch, center}),
      method(contentLayout, "AddWidget", {label, stretch, center}),
      method(content, "SetLayout", {contentLayout}),
      method(panelLayout, "AddWidget", {content, stretch, center}),
      method(centralLayout, "AddWidget", {panel, stretch, center}),
      method(central, "SetLayout", {centralLayout}),
      method(window, "Show"),
  };
}

// Writes the JSON text of an object reference by hand, without escaping, so className must hold no
// quotes or backslashes. ref("widgets.QLabel", 4202672) gives
// {"___className":"widgets.QLabel","___pointer":4202672}.
std::string ref(const char* className, int handle) {
  return std::string(R"({"___className":")") + className + R"(","___pointer":)" +
         std::to_string(handle) + "}";
}

// What the host typically answers to each of the 28 messages.
std::vector<std::string> startupAnswers() {
  // Thirteen of the 28 answers are references and fifteen are a bare null, so the per-message read
  // rate averages over very short texts.
  return {
      ref("core.QCoreApplication", 4199856), ref("widgets.QMainWindow", 4200112), "null", "null",
      ref("widgets.QWidget", 4200368), "null", ref("widgets.QVBoxLayout", 4200624),
      ref("widgets.QMenuBar", 4200880), ref("widgets.QMenu", 4201136),
      ref("widgets.QAction", 4201392), "null", ref("widgets.QWidget", 4201648), "null", "null",
      ref("widgets.QVBoxLayout", 4201904), "null", ref("widgets.QWidget", 4202160),
      ref("widgets.QVBoxLayout", 4202416), ref("widgets.QLabel", 4202672),
      ref("widgets.QPushButton", 4202928), "null", "null", "null", "null", "null", "null", "null",
      "null",
  };
}

// toWire + writeJson of freshly copied messages (toWire changes its input,
// as it does on a message that an operation has just built).
void BM_WriteStartupMessages(benchmark::State& state) {
  // Built once, before the timed loop, so constructing the messages is not measured.
  const std::vector<Value> messages = startupMessages();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Value& built : messages) {
      // This copy is inside the timed loop, so its cost counts in the result along with toWire and
      // writeJson.
      Value message = built;
      std::optional<std::string> text = writeJson(toWire(message));
      // Adds up over all iterations, which is why the total is reported below without multiplying
      // by the iteration count.
      bytes += text->size();
      benchmark::DoNotOptimize(text);
    }
  }
  // An item is one message, not one pass: 1,000 iterations count as 28,000 items, so the reported
  // item rate compares directly with the goal.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteStartupMessages);

// writeJson alone, on messages already in wire form.
void BM_WriteJsonOnly(benchmark::State& state) {
  std::vector<Value> messages = startupMessages();
  // Converts each element in place and ignores the return value; the timed loop then only reads
  // the messages and needs no copies.
  for (Value& message : messages) toWire(message);
  for (auto _ : state) {
    for (const Value& message : messages) {
      std::optional<std::string> text = writeJson(message);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
}
BENCHMARK(BM_WriteJsonOnly);

// readJson + fromWire of the answers.
void BM_ReadStartupAnswers(benchmark::State& state) {
  const std::vector<std::string> answers = startupAnswers();
  std::size_t bytes = 0;
  // The size of a single pass, so it is multiplied by the iterations when reported.
  for (const std::string& answer : answers) bytes += answer.size();
  for (auto _ : state) {
    for (const std::string& answer : answers) {
      // Parsed anew each time, so fromWire always gets a value still in wire form.
      std::optional<Value> value = readJson(answer);
      fromWire(*value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * answers.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadStartupAnswers);

// readJson + fromWire of the messages themselves, as a host-side decoder or
// a callback payload reader meets them: longer arrays with references inside.
void BM_ReadStartupMessages(benchmark::State& state) {
  std::vector<std::string> texts;
  // The loop variable is a copy by value because toWire needs a message it may change. The
  // encoding happens here, before timing starts.
  for (Value message : startupMessages()) texts.push_back(*writeJson(toWire(message)));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::optional<Value> value = readJson(text);
      fromWire(*value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ReadStartupMessages);

}  // namespace
}  // namespace vorn

// Supplies main(), so it stands outside both namespaces; it runs the benchmarks registered above
// and accepts the library's usual flags, such as --benchmark_filter.
BENCHMARK_MAIN();
