// The real program against whatever holds port 8000 before its own host can:
// a first copy of the program, a host started by hand, a foreign server. And
// a host that comes up late, and the ways a host ends. Every run is bounded;
// each costs the host's three-second start time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "program_sandbox.h"
#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/loopback.h"
#include "support/process_facts.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// The start-up: the 28 messages up to "Show", then the label's size hint and
// text and both layouts' margins, with which the program fits the count.
constexpr std::size_t kStartUpCalls = 28 + 4;

std::size_t requestsLoggedIn(const ProgramSandbox& sandbox) {
  const std::string log = readFile(sandbox.directory() + "/fake-host-requests");
  std::size_t count = 0;
  for (std::size_t at = log.find("REQ\t"); at != std::string::npos; at = log.find("REQ\t", at + 1)) ++count;
  return count;
}

bool port8000Accepts() { return loopbackAccepts(8000); }

// ---- Port 8000 already held ------------------------------------------------

/// Whatever holds port 8000 while a program starts.
class PortOccupant {
 public:
  virtual ~PortOccupant() = default;
  virtual pid_t pid() const = 0;
  virtual std::string name() const = 0;
  /// Requests it has received so far.
  virtual std::size_t requests() const = 0;
};

/// A first copy of the program, its window built, its host still running.
class FirstCopy : public PortOccupant {
 public:
  FirstCopy() {
    sandbox_.useScriptedHost("");
    run_ = std::async(std::launch::async, [this] { return sandbox_.run({}, 60s); });
    ready_ = sandbox_.waitForRequest("\"ContentsMargins\"", 20s, 2);  // the last start-up call
  }
  ~FirstCopy() override {
    // Ending its host ends the first copy, which says how and keeps status 0.
    if (auto host = sandbox_.hostPid()) kill(*host, SIGTERM);
    const ProgramRun first = run_.get();
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.calls().size(), kStartUpCalls) << "the first copy's host got its start-up and nothing else";
    const std::vector<std::string> err = first.errLines();
    EXPECT_TRUE(!err.empty() && err.back() == "uihost ended by signal 15 (Terminated)") << first.err;
  }
  bool ready() const { return ready_; }
  pid_t pid() const override { return sandbox_.hostPid().value_or(-1); }
  std::string name() const override { return "uihost"; }
  std::size_t requests() const override { return requestsLoggedIn(sandbox_); }

 private:
  ProgramSandbox sandbox_;
  std::future<ProgramRun> run_;
  bool ready_ = false;
};

/// The scripted host started by hand as ./uihost, with no program.
class HandStartedHost : public PortOccupant {
 public:
  HandStartedHost() : host_(inSandbox()) {
    if (host_.started()) waitUntilLoopbackAccepts(8000, 10s);
  }
  pid_t pid() const override { return host_.pid(); }
  std::string name() const override { return "uihost"; }
  std::size_t requests() const override { return requestsLoggedIn(sandbox_); }

 private:
  /// ./uihost, the scripted host, in the sandbox; killed with this occupant.
  ChildSetup inSandbox() {
    sandbox_.useScriptedHost("");
    ChildSetup setup;
    setup.program = sandbox_.directory() + "/uihost";
    setup.workingDirectory = sandbox_.directory();
    return setup;
  }

  ProgramSandbox sandbox_;
  ChildProcess host_;
};

/// A server of this test process that is no host at all.
class ForeignServer : public PortOccupant {
 public:
  pid_t pid() const override { return getpid(); }
  std::string name() const override { return ownProcessName(); }
  std::size_t requests() const override { return server_.requests().size(); }

 private:
  FakeHost server_{8000};
};

TEST(PortHeld, TheProgramRefusesAPortNotHeldByItsHostAndSendsNothing) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<PortOccupant>()> occupy;
  };
  const Case cases[] = {
      {"a second copy of the program",
       [] {
         auto first = std::make_unique<FirstCopy>();
         EXPECT_TRUE(first->ready()) << "the first copy never showed its window";
         return std::unique_ptr<PortOccupant>(std::move(first));
       }},
      {"a host started by hand", [] { return std::unique_ptr<PortOccupant>(std::make_unique<HandStartedHost>()); }},
      {"a foreign server", [] { return std::unique_ptr<PortOccupant>(std::make_unique<ForeignServer>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PortOccupant> occupant = c.occupy();
    ASSERT_TRUE(port8000Accepts()) << "nothing holds port 8000";
    const std::size_t before = occupant->requests();

    ProgramSandbox sandbox;
    sandbox.useScriptedHost("");
    const ProgramRun run = sandbox.run({}, 40s);

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_LT(run.elapsed, 10s) << "refused after the start time, without waiting on";
    EXPECT_EQ(occupant->requests(), before) << "the holder of the port received a call";
    EXPECT_TRUE(run.requests.empty());
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> err = run.errLines();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), "127.0.0.1:8000 is held by another process (pid " + std::to_string(occupant->pid()) +
                              ", " + occupant->name() + "); is another copy running?");
    EXPECT_NE(std::find(err.begin(), err.end(), "scripted host: cannot listen on 127.0.0.1:8000"), err.end())
        << "the program's own host says why it ended";
  }
}

// ---- A host that comes up late ---------------------------------------------

TEST(SlowHost, AHostThatListensAfterFiveSecondsGetsTheWindow) {
  ProgramSandbox sandbox;
  sandbox.useScriptedHost(
      "on start listen_after 5000\n"
      "on ContentsMargins#2 exit 0 300\n");

  const ProgramRun run = sandbox.run({}, 60s);

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.hostExitStatus, 0);
  EXPECT_EQ(run.calls().size(), kStartUpCalls);
  ASSERT_FALSE(run.requests.empty());
  EXPECT_GE(run.requests.front().ms, 5000) << "no call before the host listened";
  EXPECT_EQ(run.out, "") << "no call failed";
  EXPECT_LT(run.elapsed, 30s);
}

// ---- How the host ends -----------------------------------------------------

TEST(HostEnd, ACrashEndsTheProgramWithStatusOneAnyOtherEndWithZeroAndEachIsSaid) {
  struct Case {
    const char* rule;
    int signal;
    int exitStatus;
    const char* line;
  };
  const Case cases[] = {
      {"on ContentsMargins#2 signal 11 300", 11, 1, "uihost crashed: signal 11 (Segmentation fault)"},
      {"on ContentsMargins#2 signal 15 300", 15, 0, "uihost ended by signal 15 (Terminated)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ProgramSandbox sandbox;
    sandbox.useScriptedHost(std::string(c.rule) + "\n");

    const ProgramRun run = sandbox.run({}, 30s);

    EXPECT_EQ(run.hostSignal, c.signal);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.calls().size(), kStartUpCalls);
    const std::vector<std::string> err = run.errLines();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), c.line);
    EXPECT_EQ(std::count(err.begin(), err.end(), c.line), 1);
  }
}

}  // namespace
}  // namespace vorn::test
