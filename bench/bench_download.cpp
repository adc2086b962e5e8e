// Download, digest check and unpacking of our real release archive from a
// local HTTP server, next to what a user would type instead:
//   curl -sL URL -o f.zip && sha256sum f.zip && unzip -q f.zip
// Each iteration unpacks into a fresh directory. Peak memory is reported as
// the growth of this process's maximum resident set (ours) and as the largest
// maximum resident set among the pipeline's processes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/console_sink.h"
#include "launch/host_download.h"
#include "launch/sha256.h"
#include "vorn/console.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path();

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh directory under the temporary directory, removed with the tree.
std::unique_ptr<vorn::test::TempTree> freshDirectory(const char* stem) {
  return std::make_unique<vorn::test::TempTree>((fs::temp_directory_path() / (std::string(stem) + "-")).string());
}

long maxRssKb(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return usage.ru_maxrss;
}

// The release archive of build/bin/uihost, served on an ephemeral port.
struct ReleaseServer {
  std::unique_ptr<vorn::test::TempTree> work = freshDirectory("vorn-bench-release");
  fs::path workDirectory = work->root();
  std::shared_ptr<const std::string> archive;
  std::string digest;
  httplib::Server server;
  std::thread thread;
  std::string url;

  ReleaseServer() {
    const fs::path archivePath = workDirectory / "linux_amd64_513_full_http.zip";
    const std::string command = "python3 " + (kSourceDir / "tools/package_release.py").string() + " --input " +
                                std::string(VORN_BIN_DIR) + "/uihost --output " + archivePath.string() +
                                " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("packaging the host failed: " + command);
    archive = std::make_shared<const std::string>(readWhole(archivePath));
    digest = vorn::sha256Hex(*archive);
    server.Get("/linux_amd64_513_full_http.zip", [this](const httplib::Request&, httplib::Response& response) {
      // Served from the one copy, so the server adds nothing to our peak.
      response.set_content_provider(archive->size(), "application/zip",
                                    [data = archive](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      sink.write(data->data() + offset, std::min<std::size_t>(length, 64 * 1024));
                                      return true;
                                    });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    url = "http://127.0.0.1:" + std::to_string(port) + "/linux_amd64_513_full_http.zip";
  }
  ~ReleaseServer() {
    server.stop();
    thread.join();
  }
};

ReleaseServer& releaseServer() {
  static ReleaseServer instance;
  return instance;
}

void BM_DownloadHost(benchmark::State& state) {
  ReleaseServer& release = releaseServer();
  vorn::HostSettings settings;
  settings.downloadUrl = release.url;
  settings.downloadDigest = release.digest;
  vorn::seams::setConsoleSink([](vorn::Stream, std::string_view) {});
  const long rssBefore = maxRssKb(RUSAGE_SELF);
  bool unpacked = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<vorn::test::TempTree> tree = freshDirectory("vorn-bench-ours");
    const fs::path directory = tree->root();
    state.ResumeTiming();
    const std::string launch =
        vorn::downloadHost((directory / "uihost").string(), directory.string(), settings);
    state.PauseTiming();
    unpacked = unpacked && fs::file_size(launch) > 0;
    tree.reset();
    state.ResumeTiming();
  }
  vorn::seams::setConsoleSink({});
  if (!unpacked) state.SkipWithError("the host was not unpacked");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * release.archive->size()));
  state.counters["peak_rss_growth_kB"] = static_cast<double>(maxRssKb(RUSAGE_SELF) - rssBefore);
  state.counters["archive_kB"] = static_cast<double>(release.archive->size() / 1024);
}
BENCHMARK(BM_DownloadHost)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `command` through /bin/sh in a child of a fresh measuring child, so
// that the largest resident set seen is the command's own. Only
// async-signal-safe calls follow the first fork (this process has threads).
struct ShellRun {
  bool succeeded = false;
  long largestRssKb = 0;
};

ShellRun runMeasured(const std::string& command) {
  int report[2];
  if (::pipe(report) != 0) return {};
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  const pid_t measurer = ::fork();
  if (measurer == 0) {
    ::close(report[0]);
    const pid_t shell = ::fork();
    if (shell == 0) {
      ::execv("/bin/sh", const_cast<char* const*>(argv));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(shell, &status, 0);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const long figures[2] = {WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1L : 0L, usage.ru_maxrss};
    (void)!::write(report[1], figures, sizeof figures);
    ::_exit(0);
  }
  ::close(report[1]);
  long figures[2] = {0, 0};
  const bool read = ::read(report[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
  ::close(report[0]);
  ::waitpid(measurer, nullptr, 0);
  return ShellRun{read && figures[0] == 1, figures[1]};
}

void BM_CurlSha256sumUnzip(benchmark::State& state) {
  ReleaseServer& release = releaseServer();
  bool unpacked = true;
  long largestRssKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<vorn::test::TempTree> tree = freshDirectory("vorn-bench-shell");
    const fs::path directory = tree->root();
    const std::string command = "cd " + directory.string() + " && curl -sL " + release.url +
                                " -o f.zip && sha256sum f.zip >/dev/null && unzip -q f.zip";
    state.ResumeTiming();
    const ShellRun run = runMeasured(command);
    state.PauseTiming();
    largestRssKb = std::max(largestRssKb, run.largestRssKb);
    unpacked = unpacked && run.succeeded && fs::exists(directory / "vorn-uihost/full-uihost");
    tree.reset();
    state.ResumeTiming();
  }
  if (!unpacked) state.SkipWithError("the pipeline failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * release.archive->size()));
  state.counters["largest_process_rss_kB"] = static_cast<double>(largestRssKb);
}
BENCHMARK(BM_CurlSha256sumUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
