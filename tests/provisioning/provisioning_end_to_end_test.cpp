// From nothing to a running host: locate, download our real release archive
// from a local HTTPS server, unpack, launch and ask the host for its
// application object on 127.0.0.1:8000.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "archive_server.h"
#include "launch/host_download.h"
#include "launch/host_location.h"
#include "support/child_process.h"
#include "support/console_capture.h"
#include "support/loopback.h"
#include "support/temp_tree.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Runs the release script; gives the digest it printed.
std::string packageRelease(const std::string& archive) {
  const std::string command = std::string(VORN_PYTHON) + " " + VORN_PACKAGE_SCRIPT + " --input " +
                              VORN_UIHOST_PATH + " --output " + archive;
  // Standard output of the script arrives through the pipe; its standard error stays that of the
  // test, so its messages remain visible.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // pclose waits for the script and gives its exit status. A digest that was printed before the
  // script failed is therefore not accepted.
  const int status = ::pclose(pipe);
  if (!read || status != 0) return {};
  // Drops the newline that fgets keeps and whatever follows the digest. A shorter line gives a
  // shorter string, which the caller's check for 64 characters rejects, as it does the empty
  // string of a failure.
  return std::string(line).substr(0, 64);
}

// The launched host, offscreen, its standard error on the test's; stopped
// (SIGTERM, SIGKILL after 5 s) and reaped when the test ends.
class LaunchedHost {
 public:
  explicit LaunchedHost(const std::string& path) : child_(hostSetup(path)) {}
  ~LaunchedHost() {
    // Does nothing when the host has already been reaped, so a test that saw it end early can
    // still leave normally.
    child_.signal(SIGTERM);
    if (!child_.waitForEnd(5s)) child_.kill();
  }
  bool started() const { return child_.started(); }
  /// False once the host has exited (it is then reaped).
  bool running() { return child_.started() && !child_.poll(); }

 private:
  // Static because it runs in the constructor's initializer list, before child_ exists.
  static test::ChildSetup hostSetup(const std::string& path) {
    test::ChildSetup setup;
    setup.program = path;
    // The inherited setting is dropped before the new one is added; otherwise the environment
    // could hold the name twice.
    setup.environment = test::environmentWith({"QT_QPA_PLATFORM=offscreen"}, {"QT_QPA_PLATFORM"});
    setup.err = test::ChildStream::inherit();
    return setup;
  }

  test::ChildProcess child_;
};

TEST(ProvisioningEndToEnd, DownloadsUnpacksAndLaunchesTheRealHost) {
  // Another program on the port could answer in the host's place, or keep the host from listening
  // there.
  ASSERT_FALSE(test::loopbackAccepts(8000)) << "something else already listens on 127.0.0.1:8000";
  test::TempTree tree;
  const std::string archivePath = tree.path("linux_amd64_513_full_http.zip");
  const std::string digest = packageRelease(archivePath);
  ASSERT_EQ(digest.size(), 64u) << "the release script failed";
  test::ArchiveServer server(tree.makeDirectory("certs"));
  server.serve("/releases/linux_amd64_513_full_http.zip", test::readFile(archivePath));
  // Has to come before downloadHost: the server's certificate is signed by an authority made for
  // this run, which no system store knows.
  vorn::seams::setDownloadCaFile(server.caFile());

  const std::string runDirectory = tree.makeDirectory("run");
  std::string launchPath;
  {
    // The capture ends with this block, before the host is launched with the test's standard
    // error.
    test::ConsoleCapture console;
    // Working directory and program directory are the same empty directory, so there is one
    // candidate and no host.
    const HostLocation location = locateHost({runDirectory, runDirectory + "/vorn-qt-example", std::nullopt, {}});
    EXPECT_FALSE(location.exists);
    EXPECT_EQ(location.locatedPath, runDirectory + "/uihost");
    HostSettings settings;
    settings.downloadUrl = server.url("/releases/linux_amd64_513_full_http.zip");
    settings.downloadDigest = digest;
    launchPath = downloadHost(location.locatedPath, location.searchDirectory, settings);
    EXPECT_EQ(console.err(), (std::vector<std::string>{"looking for uihost in: " + runDirectory + "/uihost",
                                                       "final uihost location: " + runDirectory + "/uihost"}));
    ASSERT_FALSE(console.out().empty());
    EXPECT_EQ(console.out().back(), "downloading uihost => 100%");
  }
  // The located path was "run/uihost"; after unpacking that is a directory and the host is the
  // file of the same name inside it.
  ASSERT_EQ(launchPath, runDirectory + "/uihost/uihost");
  // Packing, download and unpacking must give back the same bytes, and the owner's execute bit
  // must survive them too.
  EXPECT_EQ(test::readFile(launchPath), test::readFile(VORN_UIHOST_PATH));
  struct stat status {};
  ASSERT_EQ(::stat(launchPath.c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);

  LaunchedHost host(launchPath);
  ASSERT_TRUE(host.started());
  httplib::Client client("127.0.0.1", 8000);
  bool answered = false;
  int statusCode = 0;
  std::string body;
  // The host needs time to start listening. A refused connection gives an empty result, and the
  // request is repeated every 100 ms for up to 20 s.
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    if (auto answer = client.Post("/syncCallIntoLocal", R"(["","","core.QCoreApplication_Instance",""])", "text")) {
      answered = true;
      statusCode = answer->status;
      body = answer->body;
      break;
    }
    // Ends the wait at once when the host has died, instead of using up the 20 s.
    ASSERT_TRUE(host.running()) << "the host ended before it answered (see its standard error above)";
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(answered) << "the host never answered on 127.0.0.1:8000";
  EXPECT_EQ(statusCode, 200);
  // With exceptions turned off, a body that is not JSON gives a discarded value, which fails the
  // is_object check and is printed.
  const nlohmann::json reference = nlohmann::json::parse(body, nullptr, false);
  ASSERT_TRUE(reference.is_object()) << body;
  EXPECT_EQ(reference.value("___className", ""), "core.QCoreApplication") << body;
  // The key is tested first because operator[] on a const object must not be used with a missing
  // key.
  EXPECT_TRUE(reference.contains("___pointer") && reference["___pointer"].is_number_unsigned()) << body;
}

}  // namespace
}  // namespace vorn
