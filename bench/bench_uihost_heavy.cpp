// What the host's checks on files and parsed texts cost, and how fast it
// answers the messages they refuse. The built uihost runs offscreen as a
// child process; its CPU time (user + system, from /proc) is read around
// each batch of calls.
//   BM_HostCpuPerCall/<mix>: host CPU time per call for ordinary calls that
//     pass the checks: "SetText" on a label (a bounded rich text), "SetHtml"
//     of a 2 KB page, "ToString" with a date format, "Load" of a PNG file
//     (an open on the guarded thread). With $VORN_BASELINE_UIHOST naming
//     another uihost, the same mixes run on it too (".../baseline"), so that
//     one run compares the two.
//   BM_HeavyMessage/<case>: wall time and host CPU time from posting a heavy
//     message (a FIFO or /dev/zero as an image, "<ul><li>" x 200,000, a 2 MB
//     date format, Markdown full of emphasis, an ellipse region of 20,000
//     pixels a side, a triangle region of 16,384 lines, two tangled polygons
//     of 256 points united, an image scaled a hundredfold, the heuristic
//     mask of a 4096 x 4096 image, the width of a 900,000-character text)
//     to the answer of the call after it; the goal is under a second each,
//     with the host under 512 MB. BM_HeavyMessageBaseline runs the same
//     cases on $VORN_BASELINE_UIHOST.
// Needs port 8000 free (run it under flock /tmp/vorn-port8000.lock).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/built_host.h"
#include "support/child_process.h"
#include "support/process_facts.h"
#include "support/host_environment.h"
#include "support/loopback.h"
#include "support/temp_tree.h"

namespace {

using json = nlohmann::json;
constexpr int kHostPort = 8000;

/// A 3x2 RGB PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1,
    0x4d, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
    0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0xd2, 0x05, 0xfb, 0x87, 0xf0, 0xb9, 0x48, 0x00, 0x00, 0x00,
    0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

/// One running host and a kept-alive client to it.
struct Host {
  std::unique_ptr<vorn::test::ChildProcess> child;
  std::unique_ptr<httplib::Client> client;

  explicit Host(const std::string& program) {
    vorn::test::ChildSetup setup;
    setup.program = program;
    setup.environment = vorn::test::hostEnvironment();
    child = std::make_unique<vorn::test::ChildProcess>(setup);
    if (!child->started()) return;
    for (int i = 0; i < 5000 && !vorn::test::loopbackAccepts(kHostPort); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client = std::make_unique<httplib::Client>("127.0.0.1", kHostPort);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(60, 0);
    client->set_default_headers({{"Authorization", "Bearer " + vorn::test::testHostToken()}});
  }

  json call(const json& message) {
    auto result = client->Post("/syncCallIntoLocal", message.dump(), "text");
    if (!result) return "<no answer>";
    return json::parse(result->body, nullptr, false);
  }

  std::uint64_t make(const json& message) {
    const json answer = call(message);
    return answer.is_object() && answer.contains("___pointer") ? answer["___pointer"].get<std::uint64_t>() : 0;
  }

  /// User plus system CPU time of the host so far, in seconds (0 when
  /// unreadable).
  double cpuSeconds() const { return vorn::test::processCpuSeconds(child->pid()).value_or(0); }

  /// Peak resident size in MB.
  double peakMegabytes() const {
    std::ifstream status("/proc/" + std::to_string(child->pid()) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        double kb = 0;
        status >> kb;
        return kb / 1024;
      }
      status.ignore(1 << 20, '\n');
    }
    return 0;
  }
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const vorn::test::TempTree& files() {
  static const vorn::test::TempTree tree;
  static const bool made = [] {
    tree.writeFile("small.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    return ::mkfifo(tree.path("pipe").c_str(), 0600) == 0;
  }();
  (void)made;
  return tree;
}

enum class Mix { SetText, SetHtml, DateFormat, LoadPng };

/// The message one iteration of `mix` sends, given the objects it needs.
json mixMessage(Mix mix, Host& host) {
  switch (mix) {
    case Mix::SetText: {
      const auto label = host.make(json::array({"", "", "widgets.NewQLabel2", "", "Clicked: 0", nullptr, 0}));
      return json::array({"", label, "widgets.QLabel", "SetText", "Clicked: <b>1</b>"});
    }
    case Mix::SetHtml: {
      const auto edit = host.make(json::array({"", "", "widgets.NewQTextEdit", "", nullptr}));
      return json::array({"", edit, "widgets.QTextEdit", "SetHtml",
                          "<h1>Title</h1>" + repeated("<p>A <b>short</b> paragraph of <i>text</i>.</p>", 40)});
    }
    case Mix::DateFormat: {
      const auto date = host.make(json::array({"", "", "core.NewQDate2", "", 2020, 1, 2}));
      return json::array({"", date, "core.QDate", "ToString3", "dddd, d MMMM yyyy"});
    }
    case Mix::LoadPng: {
      const auto pixmap = host.make(json::array({"", "", "gui.NewQPixmap", ""}));
      return json::array({"", pixmap, "gui.QPixmap", "Load", files().path("small.png"), nullptr, 0});
    }
  }
  return nullptr;
}

void hostCpuPerCall(benchmark::State& state, Mix mix, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("no baseline host ($VORN_BASELINE_UIHOST)");
    return;
  }
  Host host(program);
  if (!host.client) {
    state.SkipWithError("the host did not start");
    return;
  }
  const std::string body = mixMessage(mix, host).dump();
  const double cpuBefore = host.cpuSeconds();
  for (auto _ : state) {
    auto result = host.client->Post("/syncCallIntoLocal", body, "text");
    if (!result || result->status != 200) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  const double cpu = host.cpuSeconds() - cpuBefore;
  state.counters["host_cpu_us_per_call"] = 1e6 * cpu / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

std::string baselineHost() {
  const char* path = std::getenv("VORN_BASELINE_UIHOST");
  return path != nullptr ? path : "";
}

void BM_HostCpuPerCall(benchmark::State& state) {
  hostCpuPerCall(state, static_cast<Mix>(state.range(0)), vorn::bench::builtHostPath());
}
void BM_HostCpuPerCallBaseline(benchmark::State& state) {
  hostCpuPerCall(state, static_cast<Mix>(state.range(0)), baselineHost());
}
BENCHMARK(BM_HostCpuPerCall)->DenseRange(0, 3)->ArgName("mix")->MinTime(2)->UseRealTime();
BENCHMARK(BM_HostCpuPerCallBaseline)->DenseRange(0, 3)->ArgName("mix")->MinTime(2)->UseRealTime();

enum class Heavy {
  FifoImage, DevZeroImage, NestedLists, LongDateFormat, Markdown,
  EllipseRegion, TriangleRegion, TangledPolygons, ImageTransformed, HeuristicMask, LongTextWidth
};

json reference(std::uint64_t handle, const char* className) {
  return {{"___className", className}, {"___pointer", handle}};
}

json heavyMessage(Heavy heavy, Host& host) {
  const auto edit = host.make(json::array({"", "", "widgets.NewQTextEdit", "", nullptr}));
  host.call(json::array({"", edit, "widgets.QTextEdit", "Show"}));
  switch (heavy) {
    case Heavy::FifoImage:
      return json::array({"", edit, "widgets.QTextEdit", "SetHtml", "<img src=\"" + files().path("pipe") + "\">"});
    case Heavy::DevZeroImage:
      return json::array({"", edit, "widgets.QTextEdit", "SetHtml", "<img src=\"/dev/zero\">"});
    case Heavy::NestedLists:
      return json::array({"", edit, "widgets.QTextEdit", "SetHtml", repeated("<ul><li>", 200000)});
    case Heavy::LongDateFormat: {
      const auto date = host.make(json::array({"", "", "core.NewQDate2", "", 2020, 1, 2}));
      return json::array({"", date, "core.QDate", "ToString3", std::string(2u << 20, 'd')});
    }
    case Heavy::Markdown:
      return json::array({"", edit, "widgets.QTextEdit", "SetMarkdown", repeated("*a*b ", 4000)});
    case Heavy::EllipseRegion:
      return json::array({"", "", "gui.NewQRegion2", "", 0, 0, 20000, 20000, 1});
    case Heavy::TriangleRegion: {
      const auto triangle = host.make(json::array({"", "", "gui.NewQPolygon2", "", 3}));
      host.call(json::array({"", triangle, "gui.QPolygon", "SetPoint", 1, 16384, 8192}));
      host.call(json::array({"", triangle, "gui.QPolygon", "SetPoint", 2, 0, 16384}));
      return json::array({"", "", "gui.NewQRegion4", "", reference(triangle, "gui.QPolygon"), 0});
    }
    case Heavy::TangledPolygons: {
      const auto tangled = host.make(json::array({"", "", "gui.NewQPolygon2", "", 256}));
      for (int i = 0; i < 256; ++i) {
        host.call(json::array({"", tangled, "gui.QPolygon", "SetPoint", i, i * 7919 % 10007, i * 104729 % 10009}));
      }
      const json moved = host.call(json::array({"", tangled, "gui.QPolygon", "Translated", 3, 5}));
      return json::array({"", tangled, "gui.QPolygon", "United", moved});
    }
    case Heavy::ImageTransformed: {
      const auto image = host.make(json::array({"", "", "gui.NewQImage3", "", 100, 100, 4}));
      const auto scale = host.make(json::array({"", "", "gui.QTransform_FromScale", "", 100.0, 100.0}));
      return json::array({"", image, "gui.QImage", "Transformed2", reference(scale, "gui.QTransform"), 0});
    }
    case Heavy::HeuristicMask: {
      const auto image = host.make(json::array({"", "", "gui.NewQImage3", "", 4096, 4096, 4}));
      return json::array({"", image, "gui.QImage", "CreateHeuristicMask", true});
    }
    case Heavy::LongTextWidth: {
      const auto font = host.make(json::array({"", "", "gui.NewQFont", ""}));
      const auto metrics = host.make(json::array({"", "", "gui.NewQFontMetrics", "", reference(font, "gui.QFont")}));
      return json::array({"", metrics, "gui.QFontMetrics", "Width2", repeated("ab ", 300000), -1, 0});
    }
  }
  return nullptr;
}

void heavyMessageOn(benchmark::State& state, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("no baseline host ($VORN_BASELINE_UIHOST)");
    return;
  }
  const auto heavy = static_cast<Heavy>(state.range(0));
  double cpu = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Host host(program);
    if (!host.client) {
      state.SkipWithError("the host did not start");
      break;
    }
    const json message = heavyMessage(heavy, host);
    // Whatever the heavy message leaves for the event loop (an image laid
    // out when the widget paints) has run once the next call is answered.
    const json next = json::array({"", "", "core.QCoreApplication_Instance", ""});
    const double cpuBefore = host.cpuSeconds();
    state.ResumeTiming();
    host.call(message);
    const json answer = host.call(next);
    state.PauseTiming();
    if (!answer.is_object()) {
      state.SkipWithError("no answer after the heavy message");
      break;
    }
    cpu += host.cpuSeconds() - cpuBefore;
    peak = std::max(peak, host.peakMegabytes());
    state.ResumeTiming();
  }
  state.counters["host_cpu_ms"] = 1e3 * cpu / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["host_peak_mb"] = peak;
}
void BM_HeavyMessage(benchmark::State& state) { heavyMessageOn(state, vorn::bench::builtHostPath()); }
void BM_HeavyMessageBaseline(benchmark::State& state) { heavyMessageOn(state, baselineHost()); }
BENCHMARK(BM_HeavyMessage)->DenseRange(0, 10)->ArgName("case")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeavyMessageBaseline)
    ->DenseRange(0, 10)
    ->ArgName("case")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
