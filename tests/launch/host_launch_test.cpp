// startHost and waitForHost in-process, with a probe program standing in for
// the host and a short start wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include "toolkit/test_seams.h"
#include "launch/host_launch.h"
#include "toolkit/host_error_stream.h"
#include "vorn/host_settings.h"
#include "support/console_capture.h"
#include "support/fake_host.h"

namespace vorn {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr milliseconds kShortStartWait{50};
const char* const kProbeVariables[] = {"VORN_PROBE_REPORT", "VORN_PROBE_STDERR", "VORN_PROBE_SIGNAL",
                                       "VORN_PROBE_EXIT", "VORN_PROBE_ECHO"};

std::map<std::string, std::string> readReport(const std::string& path) {
  std::map<std::string, std::string> report;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return report;
}

class HostLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = hostSettings();
    seams::setHostStartWait(kShortStartWait);
    char pattern[] = "/tmp/vorn-launch-test-XXXXXX";
    directory_ = mkdtemp(pattern);
    for (const char* name : kProbeVariables) unsetenv(name);
    hostSettings().hostPath = VORN_LAUNCH_PROBE;
  }
  void TearDown() override {
    hostSettings() = saved_;
    seams::setHostStartWait(kHostStartTime);
    for (const char* name : kProbeVariables) unsetenv(name);
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string reportPath() const { return directory_ + "/report"; }

  HostSettings saved_;
  std::string directory_;
};

TEST_F(HostLaunch, OutcomeFollowsHowTheHostEnded) {
  struct Case {
    const char* variable;
    const char* value;
    bool success;
    const char* error;
  };
  const Case cases[] = {
      {"VORN_PROBE_EXIT", "0", true, ""},
      {"VORN_PROBE_EXIT", "3", false, "host exited with status 3"},
      {"VORN_PROBE_SIGNAL", "9", false, "host ended by signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    startHost(serveHostErrorStream);
    HostOutcome outcome = waitForHost();
    unsetenv(c.variable);
    EXPECT_EQ(outcome.success, c.success);
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST_F(HostLaunch, HostGetsNoArgumentsNullStdioAndTheProgramsEnvironment) {
  test::ConsoleCapture console;
  const std::string longLine(20000, 'y');
  setenv("VORN_PROBE_REPORT", reportPath().c_str(), 1);
  setenv("VORN_PROBE_ECHO", "passed through", 1);
  setenv("VORN_PROBE_STDERR", ("first line|" + longLine + "|last line").c_str(), 1);

  const auto started = std::chrono::steady_clock::now();
  startHost(serveHostErrorStream);
  EXPECT_GE(std::chrono::steady_clock::now() - started, kShortStartWait);
  ASSERT_TRUE(console.waitForErr(3));
  HostOutcome outcome = waitForHost();
  EXPECT_TRUE(outcome.success) << outcome.error;

  auto report = readReport(reportPath());
  EXPECT_EQ(report["argc"], "1");
  EXPECT_EQ(report["stdin"], "eof");
  EXPECT_EQ(report["stdout"], "/dev/null");
  EXPECT_EQ(report["stderr-leaked"], "no");
  EXPECT_EQ(report["cwd"], fs::current_path().string());
  EXPECT_EQ(report["echo"], "passed through");
  EXPECT_EQ(console.err(), (std::vector<std::string>{"first line", longLine, "last line"}));
  EXPECT_TRUE(console.out().empty());
}

TEST_F(HostLaunch, LastLinesOfAnEndedHostAreShownBeforeThePipeCloses) {
  test::ConsoleCapture console;
  setenv("VORN_PROBE_STDERR", "one|two|three", 1);
  setenv("VORN_PROBE_EXIT", "7", 1);

  startHost(serveHostErrorStream);  // the probe has ended long before the reader starts
  HostOutcome outcome = waitForHost();

  EXPECT_EQ(outcome.error, "host exited with status 7");
  EXPECT_EQ(console.err(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(HostLaunch, BareCommandIsLookedUpInPath) {
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  fs::path probe(VORN_LAUNCH_PROBE);
  setenv("PATH", ("/nonexistent:" + probe.parent_path().string()).c_str(), 1);
  setenv("VORN_PROBE_EXIT", "4", 1);

  hostSettings().hostPath = probe.filename().string();
  startHost(serveHostErrorStream);
  HostOutcome found = waitForHost();

  hostSettings().hostPath = "no-such-host-anywhere";
  startHost(serveHostErrorStream);
  HostOutcome missing = waitForHost();
  setenv("PATH", savedPath.c_str(), 1);

  EXPECT_EQ(found.error, "host exited with status 4");
  EXPECT_EQ(missing.error, "no host was started");
}

TEST_F(HostLaunch, FailedStartIsQuietStillWaitsAndEndsAtOnce) {
  struct Case {
    const char* name;
    std::string hostPath;
    bool autoProvision;
  };
  const std::string notExecutable = directory_ + "/uihost";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  const Case cases[] = {
      {"missing file", directory_ + "/absent", true},
      {"not executable", notExecutable, true},
      {"no command at all", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsoleCapture console;
    hostSettings().hostPath = c.hostPath;
    hostSettings().autoProvision = c.autoProvision;

    const auto started = std::chrono::steady_clock::now();
    startHost(serveHostErrorStream);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kShortStartWait);
    const auto waited = std::chrono::steady_clock::now();
    HostOutcome outcome = waitForHost();
    EXPECT_LT(std::chrono::steady_clock::now() - waited, milliseconds(500));

    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.error, "no host was started");
    EXPECT_EQ(waitForHost().error, "no host was started") << "a second wait gives the same";
    EXPECT_TRUE(console.err().empty());
    EXPECT_TRUE(console.out().empty());
  }
}

TEST_F(HostLaunch, LocatesTheHostWhenNoPathIsGiven) {
  test::ConsoleCapture console;
  fs::create_symlink(VORN_LAUNCH_PROBE, directory_ + "/uihost");
  const fs::path savedDirectory = fs::current_path();
  fs::current_path(directory_);
  setenv("VORN_PROBE_EXIT", "5", 1);
  hostSettings().hostPath.clear();

  startHost(serveHostErrorStream);
  HostOutcome outcome = waitForHost();
  fs::current_path(savedDirectory);

  EXPECT_EQ(outcome.error, "host exited with status 5");
  auto err = console.err();
  EXPECT_NE(std::find(err.begin(), err.end(), "looking for uihost in: " + directory_ + "/uihost"), err.end());
  EXPECT_NE(std::find(err.begin(), err.end(), "final uihost location: " + directory_ + "/uihost"), err.end());
}

TEST_F(HostLaunch, ForcedDownloadThatFailsLaunchesTheHostAlreadyThere) {
  test::ConsoleCapture console;
  fs::create_symlink(VORN_LAUNCH_PROBE, directory_ + "/uihost");
  const fs::path savedDirectory = fs::current_path();
  fs::current_path(directory_);
  setenv("VORN_PROBE_EXIT", "6", 1);
  hostSettings().hostPath.clear();
  hostSettings().forceDownload = true;
  hostSettings().downloadUrl =
      "http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/uihost.zip";

  startHost(serveHostErrorStream);
  HostOutcome outcome = waitForHost();
  fs::current_path(savedDirectory);

  EXPECT_EQ(outcome.error, "host exited with status 6");
  auto err = console.err();
  EXPECT_TRUE(std::any_of(err.begin(), err.end(), [](const std::string& line) {
    return line.rfind("failed to download uihost: ", 0) == 0;
  }));
}

// Takes every free descriptor but one, so that a pipe (two descriptors)
// cannot be made while opening one file still can.
void leaveOneFreeDescriptor() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  int highest = 2;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  limit.rlim_cur = static_cast<rlim_t>(highest + 2);
  setrlimit(RLIMIT_NOFILE, &limit);
  int last = -1;
  for (int fd; (fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0;) last = fd;
  if (last >= 0) close(last);
}

TEST_F(HostLaunch, PipeFailurePrintsItsReasonAndTheHostStillRuns) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer runtimes need descriptors of their own for their checks.
  GTEST_SKIP() << "needs a process without spare descriptors";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        leaveOneFreeDescriptor();
        startHost(serveHostErrorStream);
        std::_Exit(waitForHost().success ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^Too many open files\n$");
}

}  // namespace
}  // namespace vorn
