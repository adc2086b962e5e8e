// startHost and waitForHost in-process, with a probe program standing in for
// the host and a short start wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include "toolkit/host_error_stream.h"
#include "launch/host_launch.h"
#include "launch/host_readiness.h"
#include "vorn/host_settings.h"
#include "base/host_token.h"
#include "transport/post_to_host.h"
#include "support/console_capture.h"
#include "support/fake_host.h"
#include "support/loopback.h"
#include "support/process_facts.h"
#include "support/temp_tree.h"

namespace vorn {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Also serves as a lower bound: tests check that startHost takes at least this long, whether the
// start worked or failed.
constexpr milliseconds kShortStartWait{50};
// Long enough that a start which succeeds, or is refused early, stays well below it. Cases that
// must run into the limit set a smaller one of their own.
constexpr milliseconds kShortListenLimit{5000};
// Cleared before and after each test, so that neither the runner's environment nor an earlier test
// steers the next probe. UIHOST_TOKEN is in the list because one test sets it itself.
const char* const kProbeVariables[] = {"VORN_PROBE_REPORT", "VORN_PROBE_STDERR", "VORN_PROBE_SIGNAL",
                                       "VORN_PROBE_EXIT", "VORN_PROBE_ECHO", "VORN_PROBE_LISTEN",
                                       "VORN_PROBE_LISTEN_AFTER_MS", "VORN_PROBE_LISTEN_IN_CHILD",
                                       "VORN_PROBE_SLEEP_MS", "VORN_PROBE_IGNORE_TERM", "UIHOST_TOKEN"};

// Splits at the first '=', so "a=b=c" gives key "a" with value "b=c". Lines without '=' are
// dropped and the last of a repeated key wins. A missing file gives an empty map, whose lookups
// yield "" and so fail the comparisons made on them.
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

// Connects to `port` and closes again: lets a probe that waits for its
// release go on to end itself.
void releaseProbe(int port) { (void)test::loopbackAccepts(port); }

// The probe stands in for the host; by default it listens on a port of this
// test's own (which startHost checks in place of 8000) until released.
class HostLaunch : public ::testing::Test {
 protected:
  // The order matters: the port must be known before it goes to the seam and to the probe, and the
  // variables are cleared before VORN_PROBE_LISTEN, itself one of them, is set.
  void SetUp() override {
    saved_ = hostSettings();
    seams::setHostStartWait(kShortStartWait);
    port_ = test::unusedLoopbackPort();
    seams::setHostServing(static_cast<std::uint16_t>(port_), kShortListenLimit);
    tree_.emplace("/tmp/vorn-launch-test-");
    directory_ = tree_->root();
    for (const char* name : kProbeVariables) unsetenv(name);
    setenv("VORN_PROBE_LISTEN", std::to_string(port_).c_str(), 1);
    hostSettings().hostPath = VORN_LAUNCH_PROBE;
  }
  // Settings, seams, token and environment belong to the whole process, so what SetUp or a start
  // changed is put back here for the next test.
  void TearDown() override {
    hostSettings() = saved_;
    seams::setHostStartWait(kHostStartTime);
    seams::setHostServing(kHostPort, kHostListenLimit);
    setHostToken({});
    for (const char* name : kProbeVariables) unsetenv(name);
    tree_.reset();
  }

  std::string reportPath() const { return directory_ + "/report"; }

  // startHost for a probe that listens; then lets it end and waits for it.
  Status startReleaseAndWait() {
    // Not ASSERT_TRUE, which needs a function returning void. A failed start therefore still goes
    // on to waitForHost, whose Status the caller checks.
    EXPECT_TRUE(startHost(serveHostErrorStream));
    // Must come before the wait: a probe that listens stays up until something connects, and
    // waitForHost would wait for it.
    releaseProbe(port_);
    return waitForHost();
  }

  HostSettings saved_;
  int port_ = 0;
  // Optional so that the tree is made in SetUp and dropped in TearDown, rather than living as long
  // as the fixture object.
  std::optional<test::TempTree> tree_;
  std::string directory_;  ///< tree_'s root
};

// Checks that a signal alone does not make a crash: 9, 15, 2 and 1 are reported as "ended by",
// while 11, 6, 7, 4 and 8 are "crashed" and carry the Aborted code.
TEST_F(HostLaunch, OutcomeFollowsHowTheHostEnded) {
  struct Case {
    const char* variable;
    const char* value;
    bool success;
    // Compared with whether the code is Aborted, so a clean exit and a plain failure must both
    // give another code.
    bool crashed;
    const char* error;
  };
  const Case cases[] = {
      {"VORN_PROBE_EXIT", "0", true, false, ""},
      {"VORN_PROBE_EXIT", "3", false, false, "uihost exited with status 3"},
      {"VORN_PROBE_SIGNAL", "9", false, false, "uihost ended by signal 9 (Killed)"},
      {"VORN_PROBE_SIGNAL", "15", false, false, "uihost ended by signal 15 (Terminated)"},
      {"VORN_PROBE_SIGNAL", "2", false, false, "uihost ended by signal 2 (Interrupt)"},
      {"VORN_PROBE_SIGNAL", "1", false, false, "uihost ended by signal 1 (Hangup)"},
      {"VORN_PROBE_SIGNAL", "11", false, true, "uihost crashed: signal 11 (Segmentation fault)"},
      {"VORN_PROBE_SIGNAL", "6", false, true, "uihost crashed: signal 6 (Aborted)"},
      {"VORN_PROBE_SIGNAL", "7", false, true, "uihost crashed: signal 7 (Bus error)"},
      {"VORN_PROBE_SIGNAL", "4", false, true, "uihost crashed: signal 4 (Illegal instruction)"},
      {"VORN_PROBE_SIGNAL", "8", false, true, "uihost crashed: signal 8 (Floating point exception)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    Status outcome = startReleaseAndWait();
    // Unset before the next case, which may use the other variable: after EXIT=3, the SIGNAL=9
    // case would otherwise start a probe with both set.
    unsetenv(c.variable);
    EXPECT_EQ(outcome.ok(), c.success);
    EXPECT_EQ(outcome.code() == Status::Code::Aborted, c.crashed);
    EXPECT_EQ(outcome.message(), c.error);
  }
}

TEST_F(HostLaunch, HostGetsNoArgumentsNullStdioAndTheProgramsEnvironment) {
  test::ConsoleCapture console;
  // Longer than a pipe's atomic write (4096 bytes on Linux), so the line may arrive in parts that
  // the reader has to join.
  const std::string longLine(20000, 'y');
  setenv("VORN_PROBE_REPORT", reportPath().c_str(), 1);
  setenv("VORN_PROBE_ECHO", "passed through", 1);
  // The probe writes what stands between the '|' marks as separate lines, three here.
  setenv("VORN_PROBE_STDERR", ("first line|" + longLine + "|last line").c_str(), 1);

  // A decoy: the host must see one UIHOST_TOKEN, and that one must be the launch's 64 hex digits,
  // not this text.
  setenv("UIHOST_TOKEN", "given to the program", 1);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(startHost(serveHostErrorStream));
  EXPECT_GE(std::chrono::steady_clock::now() - started, kShortStartWait);
  // Waits for all three lines while the probe is still up, which shows that its stderr is passed
  // on as it runs and not just at its end.
  ASSERT_TRUE(console.waitForErr(3));
  // The release is a request of the client's own, which carries the token.
  seams::setHostBaseUrl("http://127.0.0.1:" + std::to_string(port_) + "/");
  postToHost("syncCallIntoLocal", "[]");
  // Put back by hand, since TearDown does not reset the base URL.
  seams::setHostBaseUrl("http://127.0.0.1:8000/");
  Status outcome = waitForHost();
  EXPECT_TRUE(outcome.ok()) << outcome.message();

  // Read after waitForHost has returned, when the probe has ended and can no longer be writing its
  // report.
  auto report = readReport(reportPath());
  EXPECT_EQ(report["token"], "64 lowercase hex digits");
  EXPECT_EQ(report["tokens"], "1") << "the program's own UIHOST_TOKEN is replaced, not passed on";
  EXPECT_EQ(report["authorization"], "matches");
  // The count includes the program's name, so 1 means that no arguments were given.
  EXPECT_EQ(report["argc"], "1");
  EXPECT_EQ(report["stdin"], "eof");
  EXPECT_EQ(report["stdout"], "/dev/null");
  EXPECT_EQ(report["stderr-leaked"], "no");
  EXPECT_EQ(report["cwd"], fs::current_path().string());
  EXPECT_EQ(report["echo"], "passed through");
  EXPECT_EQ(console.err(), (std::vector<std::string>{"first line", longLine, "last line"}));
  EXPECT_TRUE(console.out().empty());
}

// The lines are compared straight after waitForHost returns, with no waitForErr between, so the
// wait itself must have seen the stderr pipe drained and shown.
TEST_F(HostLaunch, LastLinesOfAnEndedHostAreShownBeforeThePipeCloses) {
  test::ConsoleCapture console;
  setenv("VORN_PROBE_STDERR", "one|two|three", 1);
  setenv("VORN_PROBE_EXIT", "7", 1);

  Status outcome = startReleaseAndWait();

  EXPECT_EQ(outcome.message(), "uihost exited with status 7");
  EXPECT_EQ(console.err(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(HostLaunch, BareCommandIsLookedUpInPath) {
  // Copied into a string because setenv may invalidate the pointer getenv gave.
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  fs::path probe(VORN_LAUNCH_PROBE);
  // The directory that does not exist comes first, so the lookup has to go on past an entry that
  // fails.
  setenv("PATH", ("/nonexistent:" + probe.parent_path().string()).c_str(), 1);
  setenv("VORN_PROBE_EXIT", "4", 1);

  hostSettings().hostPath = probe.filename().string();
  Status found = startReleaseAndWait();

  // Begins after the first launch, so it holds just the lines of the launch that fails.
  test::ConsoleCapture console;
  hostSettings().hostPath = "no-such-host-anywhere";
  EXPECT_FALSE(startHost(serveHostErrorStream));
  Status missing = waitForHost();
  // PATH is not among the variables the fixture restores.
  setenv("PATH", savedPath.c_str(), 1);

  EXPECT_EQ(found.message(), "uihost exited with status 4");
  EXPECT_EQ(missing.message(), "no host was started");
  EXPECT_EQ(console.err(), std::vector<std::string>{
                               "uihost could not be started: no-such-host-anywhere: No such file or directory"});
}

TEST_F(HostLaunch, FailedStartSaysWhyStillWaitsAndEndsAtOnce) {
  struct Case {
    const char* name;
    std::string hostPath;
    bool autoProvision;
    std::string line;
  };
  const std::string notExecutable = directory_ + "/uihost";
  // A file made by ofstream has no execute bit, so running it fails with "Permission denied". The
  // temporary stream closes at the end of this statement, before any launch.
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  const Case cases[] = {
      {"missing file", directory_ + "/absent", true,
       "uihost could not be started: " + directory_ + "/absent: No such file or directory"},
      {"not executable", notExecutable, true, "uihost could not be started: " + notExecutable + ": Permission denied"},
      {"no command at all", "", false, "uihost could not be started: there is no host to run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsoleCapture console;
    hostSettings().hostPath = c.hostPath;
    hostSettings().autoProvision = c.autoProvision;

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(startHost(serveHostErrorStream));
    // A failed start takes the start wait too; it does not return early.
    EXPECT_GE(std::chrono::steady_clock::now() - started, kShortStartWait);
    const auto waited = std::chrono::steady_clock::now();
    Status outcome = waitForHost();
    // With no child to wait for, waitForHost must come back at once. The 500 ms are slack for a
    // busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - waited, milliseconds(500));

    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.message(), "no host was started");
    EXPECT_EQ(waitForHost().message(), "no host was started") << "a second wait gives the same";
    EXPECT_EQ(console.err(), std::vector<std::string>{c.line});
    EXPECT_TRUE(console.out().empty());
  }
}

TEST_F(HostLaunch, LocatesTheHostWhenNoPathIsGiven) {
  test::ConsoleCapture console;
  // The link gives the probe the name the search looks for, in the directory that becomes the
  // current one below.
  fs::create_symlink(VORN_LAUNCH_PROBE, directory_ + "/uihost");
  const fs::path savedDirectory = fs::current_path();
  fs::current_path(directory_);
  setenv("VORN_PROBE_EXIT", "5", 1);
  // An empty path is what makes the launch search for the host.
  hostSettings().hostPath.clear();

  Status outcome = startReleaseAndWait();
  // Restored before the checks and before TearDown drops the tree, so the process is not left in a
  // directory that is going away.
  fs::current_path(savedDirectory);

  EXPECT_EQ(outcome.message(), "uihost exited with status 5");
  auto err = console.err();
  // Looks for the line anywhere, so other lines of the search do not matter.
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
  // Points at a loopback port with no listener, so the download fails quickly and needs no
  // network.
  hostSettings().downloadUrl =
      "http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/uihost.zip";

  Status outcome = startReleaseAndWait();
  fs::current_path(savedDirectory);

  EXPECT_EQ(outcome.message(), "uihost exited with status 6");
  auto err = console.err();
  EXPECT_TRUE(std::any_of(err.begin(), err.end(), [](const std::string& line) {
    // rfind from position 0 is a prefix test; the reason that follows the prefix is left open.
    return line.rfind("failed to download uihost: ", 0) == 0;
  }));
}

// ---- Whose port it is ----------------------------------------------------

TEST_F(HostLaunch, AHostThatListensLateIsWaitedForAndADescendantMayHoldThePort) {
  struct Case {
    const char* name;
    const char* variable;
    const char* value;
  };
  const Case cases[] = {
      {"listens 450 ms after its start, long after the launch wait", "VORN_PROBE_LISTEN_AFTER_MS", "450"},
      {"a child of the host listens", "VORN_PROBE_LISTEN_IN_CHILD", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsoleCapture console;
    setenv(c.variable, c.value, 1);
    const auto started = std::chrono::steady_clock::now();
    const bool serving = startHost(serveHostErrorStream);
    // Taken before the release, so it measures the start alone and not the probe's end.
    const auto took = std::chrono::steady_clock::now() - started;
    releaseProbe(port_);
    const Status outcome = waitForHost();
    unsetenv(c.variable);

    EXPECT_TRUE(serving);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_LT(took, kShortListenLimit);
    // The other case has no set delay, so a lower bound of 450 ms would not hold for it.
    if (std::string(c.variable) == "VORN_PROBE_LISTEN_AFTER_MS") {
      EXPECT_GE(took, milliseconds(450));
    }
    EXPECT_TRUE(console.err().empty());
    EXPECT_NE(hostAuthorizationHeader(), "") << "the token is set once the host serves";
  }
}

TEST_F(HostLaunch, APortHeldByAnotherProcessIsRefusedAndTheHostEnded) {
  // The test process itself holds the port, which is why the refusal must name getpid() and this
  // process.
  test::LoopbackListener squatter(port_, 4, true);
  ASSERT_TRUE(squatter.listening());
  // The probe's listen fails and it ends; a slow one is ended by the launch.
  for (const char* sleepMs : {"", "20000"}) {
    SCOPED_TRACE(std::string("probe sleeps ") + sleepMs);
    test::ConsoleCapture lines;
    setenv("VORN_PROBE_LISTEN_AFTER_MS", sleepMs, 1);
    // An empty value stands for "not set": the probe then tries to listen at once, fails and ends
    // by itself.
    if (*sleepMs == '\0') unsetenv("VORN_PROBE_LISTEN_AFTER_MS");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(startHost(serveHostErrorStream));
    // Below the 5000 ms listen limit, so passing shows that the held port was noticed and not
    // waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(4000)) << "refused without waiting on";
    const Status outcome = waitForHost();

    const std::string refusal = "127.0.0.1:" + std::to_string(port_) + " is held by another process (pid " +
                                std::to_string(getpid()) + ", " + test::ownProcessName() + "); is another copy running?";
    ASSERT_FALSE(lines.err().empty());
    EXPECT_EQ(lines.err().back(), refusal);
    if (*sleepMs == '\0') {
      // The host's own words come first.
      EXPECT_EQ(lines.err(), (std::vector<std::string>{"probe: cannot listen on 127.0.0.1:" +
                                                           std::to_string(port_),
                                                       refusal}));
      EXPECT_EQ(outcome.message(), "uihost exited with status 97");
    } else {
      EXPECT_EQ(lines.err(), std::vector<std::string>{refusal});
      // The probe would sleep 20 s before listening, so the launch has to end it, and SIGTERM is
      // enough.
      EXPECT_EQ(outcome.message(), "uihost ended by signal 15 (Terminated)");
    }
    EXPECT_EQ(hostAuthorizationHeader(), "") << "no token for a host that does not serve";
  }
}

TEST_F(HostLaunch, AHostThatEndsOrNeverListensIsRefused) {
  struct Case {
    const char* name;
    // An empty value means the variable is unset. For VORN_PROBE_LISTEN this undoes SetUp's
    // default, so the probe does not listen.
    std::vector<std::pair<const char*, const char*>> variables;
    milliseconds listenLimit;
    std::vector<std::string> lines;  // with {port} for the port
    const char* outcome;
  };
  const Case cases[] = {
      {"ends first, with its reason",
       {{"VORN_PROBE_LISTEN", ""}, {"VORN_PROBE_STDERR", "cannot open display|sync:[1,\"ConnectClicked\",false]"},
        {"VORN_PROBE_EXIT", "3"}},
       kShortListenLimit,
       {"cannot open display", "uihost ended before it could serve: exited with status 3"},
       "uihost exited with status 3"},
      {"crashes first",
       {{"VORN_PROBE_LISTEN", ""}, {"VORN_PROBE_SIGNAL", "11"}},
       kShortListenLimit,
       {"uihost ended before it could serve: crashed: signal 11 (Segmentation fault)"},
       "uihost crashed: signal 11 (Segmentation fault)"},
      {"lives and never listens",
       {{"VORN_PROBE_LISTEN", ""}, {"VORN_PROBE_SLEEP_MS", "20000"}},
       milliseconds(400),
       {"uihost did not listen on 127.0.0.1:{port} within 0.4 s"},
       "uihost ended by signal 15 (Terminated)"},
      {"never listens and ignores the request to end",
       {{"VORN_PROBE_LISTEN", ""}, {"VORN_PROBE_SLEEP_MS", "20000"}, {"VORN_PROBE_IGNORE_TERM", "1"}},
       milliseconds(400),
       {"uihost did not listen on 127.0.0.1:{port} within 0.4 s"},
       "uihost ended by signal 9 (Killed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsoleCapture console;
    for (const auto& [name, value] : c.variables) {
      if (*value == '\0') {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    seams::setHostServing(static_cast<std::uint16_t>(port_), c.listenLimit);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(startHost(serveHostErrorStream));
    const auto took = std::chrono::steady_clock::now() - started;
    // A refused start still has an outcome: the wait tells how the started process ended, unlike
    // "no host was started" when none ran.
    const Status outcome = waitForHost();
    for (const auto& [name, value] : c.variables) unsetenv(name);

    std::vector<std::string> expected;
    for (std::string line : c.lines) {
      // 6 is the length of "{port}"; one mark per line is replaced.
      if (auto at = line.find("{port}"); at != std::string::npos) line.replace(at, 6, std::to_string(port_));
      expected.push_back(line);
    }
    EXPECT_EQ(console.err(), expected) << "callback lines are not run or shown";
    EXPECT_EQ(outcome.message(), c.outcome);
    EXPECT_GE(took, kShortStartWait);
    if (c.listenLimit < kShortListenLimit) {
      EXPECT_GE(took, c.listenLimit) << "a living host is waited for up to the limit";
    }
    // A host that ended is refused at once; one that is ended gets a grace
    // of two seconds before it is killed.
    const milliseconds bound = c.listenLimit < kShortListenLimit ? c.listenLimit + milliseconds(3000)
                                                                 : milliseconds(2000);
    EXPECT_LT(took, bound);
  }
}

// Takes every free descriptor but one, so that a pipe (two descriptors)
// cannot be made while opening one file still can.
void leaveOneFreeDescriptor() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  int highest = 2;
  // The listing includes the descriptor the iterator itself holds, which is free again after the
  // loop.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  // The limit is one above the highest number allowed. With 0 to 2 open and the iterator on 3,
  // highest is 3 and the limit 5, so 3 and 4 are left to fill.
  limit.rlim_cur = static_cast<rlim_t>(highest + 2);
  setrlimit(RLIMIT_NOFILE, &limit);
  int last = -1;
  // Duplicates stderr into the lowest free number until that fails, then the last one is closed:
  // in the example 3 stays taken and 4 is free. Close-on-exec keeps the copies out of the probe.
  for (int fd; (fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0;) last = fd;
  if (last >= 0) close(last);
}

TEST_F(HostLaunch, PipeFailurePrintsItsReasonAndTheHostStillRuns) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer runtimes need descriptors of their own for their checks.
  GTEST_SKIP() << "needs a process without spare descriptors";
#endif
  // This style runs the test binary anew for the child, so the child does not inherit a fork of a
  // process with threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The lowered limit stays in the child process, away from later tests. Status 0 needs both a
  // host that served and a clean end, and the anchored pattern allows nothing on stderr but the
  // pipe's error text.
  EXPECT_EXIT(
      {
        leaveOneFreeDescriptor();
        const bool serving = startHost(serveHostErrorStream);
        releaseProbe(port_);
        std::_Exit(serving && waitForHost().ok() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^Too many open files\n$");
}

}  // namespace
}  // namespace vorn
