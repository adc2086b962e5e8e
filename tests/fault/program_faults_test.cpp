// The real program against a host that dies, stalls, talks garbage, floods
// or drops connections. Every run is bounded; each test checks what the
// program printed, how it ended, what reached the host and how much memory
// the program took. Each run costs the host's three-second start time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_sandbox.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// Far above a normal run (about 12 MiB, 60 MiB with a thousand callback
// workers), far below any runaway. ThreadSanitizer, which the program is
// built with when this test is, keeps shadow memory for every thread;
// AddressSanitizer keeps up to 256 MiB of freed memory in quarantine and
// its own state for every thread (about 600 MiB in the burst of clicks).
#if defined(__SANITIZE_THREAD__)
constexpr long kSanitizerFactor = 8;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kSanitizerFactor = 2;
#else
constexpr long kSanitizerFactor = 1;
#endif
constexpr long kBoundedRssKib = 128 * 1024 * kSanitizerFactor;
// The start-up's 28 messages and the 4 that fit the panel to "Clicked: 0".
constexpr int kStartUpCalls = 28 + 4;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::size_t countLines(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
}

std::vector<FaultRequest> calls(const FaultRun& run) {
  std::vector<FaultRequest> found;
  for (const FaultRequest& r : run.requests) {
    if (r.endpoint == "syncCallIntoLocal") found.push_back(r);
  }
  return found;
}

// The numbers N of every "Clicked: N" that a "SetText" in `texts` carries.
std::vector<int> clickedValues(const std::vector<std::string>& texts) {
  static const std::string marker = R"("SetText","Clicked: )";
  std::vector<int> values;
  for (const std::string& text : texts) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
      values.push_back(std::atoi(text.c_str() + at + marker.size()));
    }
  }
  return values;
}

std::vector<std::string> bodies(const std::vector<FaultRequest>& requests) {
  std::vector<std::string> texts;
  for (const FaultRequest& r : requests) texts.push_back(r.body);
  return texts;
}

// Shows the measured peak for the report of a run.
void showPeak(const FaultRun& run) {
  std::printf("[ measured ] the program's peak RSS: %ld KiB\n", run.peakRssKib);
}

void expectOnlyHttpErrorsOnStdout(const FaultRun& run) {
  for (const std::string& line : run.outLines()) {
    EXPECT_TRUE(startsWith(line, "httpRequest error: ")) << line;
  }
}

// ---- The host dies ------------------------------------------------------

struct StartUpKill {
  const char* killAt;
  std::vector<std::string> failedCalls;  // stdout lines, in order, before " -> "
  const char* abandonedAt;
};

TEST(HostKilled, DuringAStartUpCallTheProgramReportsEachFailedCallAndEnds) {
  const std::vector<StartUpKill> cases = {
      {"core.QCoreApplication_Instance#1",
       {R"(["","","core.QCoreApplication_Instance",""])"},
       "core.QCoreApplication_Instance"},
      // Operations without a result go on past a failed exchange; the next
      // one that needs an object stops the start-up.
      {"SetWindowTitle#1",
       {R"(["",4200128,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])",
        R"(["",4200128,"widgets.QMainWindow","SetMinimumSize2",400,200])",
        R"(["","","widgets.NewQWidget","",null,0])"},
       "widgets.NewQWidget"},
  };
  for (const StartUpKill& c : cases) {
    SCOPED_TRACE(c.killAt);
    FaultSandbox sandbox;
    sandbox.useFaultHost({std::string("kill_at=") + c.killAt});
    const FaultRun run = sandbox.run(30s);

    ASSERT_TRUE(run.ended) << "the program hung";
    // A start-up that cannot finish ends the program with status 1 and no
    // wait for the (dead) host.
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> out = run.outLines();
    ASSERT_EQ(out.size(), c.failedCalls.size()) << run.out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(startsWith(out[i], "httpRequest error: " + c.failedCalls[i] + " -> ")) << out[i];
      EXPECT_GT(out[i].size(), ("httpRequest error: " + c.failedCalls[i] + " -> ").size()) << "no reason given";
    }
    const std::vector<std::string> err = run.errLines();
    ASSERT_FALSE(err.empty());
    EXPECT_TRUE(startsWith(err.back(), std::string("uihost answered \"") + c.abandonedAt + "\" with null"))
        << err.back();
  }
}

TEST(HostKilled, DuringExecTheOpenHandlerIsAbandonedAndTheProgramEndsWithStatusZero) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"after_show=open", "kill_at=Exec#1"});
  const FaultRun run = sandbox.run(30s);

  ASSERT_TRUE(run.ended) << "the program hung";
  EXPECT_EQ(run.exitStatus, 0) << "runApplication returned once the host had ended";
  // The whole dialog was built before the Exec that the host died on.
  const std::vector<FaultRequest> sent = calls(run);
  ASSERT_EQ(sent.size(), kStartUpCalls + 25u);
  EXPECT_NE(sent.back().body.find(R"("widgets.QDialog","Exec"])"), std::string::npos) << sent.back().body;
  // The program may end before the handler's thread has said all it had to:
  // whatever it printed are the failed Exec and the failed result post.
  const std::vector<std::string> out = run.outLines();
  EXPECT_LE(out.size(), 2u) << run.out;
  for (const std::string& line : out) {
    EXPECT_TRUE(startsWith(line, "httpRequest error: [\"\",") || startsWith(line, "httpRequest error:  -> "))
        << line;
  }
}

TEST(HostKilled, WhileClicksAreInFlightNoClickIsCountedTwiceAndTheProgramEnds) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"after_show=clicks:50", "kill_at=SetText#10"});
  const FaultRun run = sandbox.run(30s);

  ASSERT_TRUE(run.ended) << "the program hung";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.requestsHolding(R"("SetText")").size(), 10u) << "the host died on the tenth";
  expectOnlyHttpErrorsOnStdout(run);
  // Every value the program tried to show belongs to one click of its own:
  // none reached the host twice, none failed twice. (A request that the host
  // took in just before it died is both received and reported as failed.)
  const std::vector<int> delivered = clickedValues(bodies(run.requests));
  const std::vector<int> failed = clickedValues(run.outLines());
  for (const std::vector<int>* values : {&delivered, &failed}) {
    const std::set<int> distinct(values->begin(), values->end());
    EXPECT_EQ(distinct.size(), values->size()) << "a value was sent twice";
    for (int v : *values) {
      EXPECT_GE(v, 1);
      EXPECT_LE(v, 50);
    }
  }
  EXPECT_EQ(delivered.size(), 10u);
}

// ---- The host never starts -----------------------------------------------

TEST(HostNeverStarts, TheProgramSaysWhyAndEndsWithoutACall) {
  struct Case {
    const char* name;
    void (*prepare)(FaultSandbox&);
    const char* expectedErrLine;  // a line that must be on stderr
    const char* reason;           // how the start failed
  };
  const std::vector<Case> cases = {
      {"missing", [](FaultSandbox&) {}, "failed to download uihost: ", "No such file or directory"},
      {"not executable",
       [](FaultSandbox& s) { s.writeFile("uihost", "#!/bin/sh\nexit 0\n", 0644); },
       "final uihost location: ", "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultSandbox sandbox;
    c.prepare(sandbox);
    const FaultRun run = sandbox.run(30s);

    ASSERT_TRUE(run.ended) << "the program hung";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "") << "no call is sent";
    const std::vector<std::string> err = run.errLines();
    EXPECT_EQ(countLines(err, c.expectedErrLine), 1u) << run.err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), "uihost could not be started: " + sandbox.directory() + "/uihost: " + c.reason);
  }
}

// ---- The host misbehaves but lives ---------------------------------------

TEST(HostMisbehaves, SlowAnswersAreWaitedForWithoutATimeOut) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"delay_ms=150", "exit_after_show_ms=1200"});
  const FaultRun run = sandbox.run(60s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(calls(run).size(), static_cast<std::size_t>(kStartUpCalls));
  EXPECT_EQ(run.out, "");
  EXPECT_GE(run.elapsed, 3000ms + kStartUpCalls * 150ms);
  showPeak(run);
}

TEST(HostMisbehaves, GarbageAnswersCountAsNoAnswer) {
  struct Case {
    const char* garbageFor;
    int exitStatus;
    std::size_t calls;
    const char* errLine;  // last stderr line, or "" for none
  };
  const std::vector<Case> cases = {
      // An operation without a result does not look at its answer.
      {"SetMinimumSize2", 0, kStartUpCalls, ""},
      {"MenuBar", 1, 8,
       R"(uihost answered "MenuBar" with null, expected an object of class "widgets.QMenuBar")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.garbageFor);
    FaultSandbox sandbox;
    sandbox.useFaultHost({std::string("garbage_for=") + c.garbageFor, "exit_after_show_ms=300",
                          std::string("exit_at=") + c.garbageFor + "#1"});
    const FaultRun run = sandbox.run(30s);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(calls(run).size(), c.calls);
    EXPECT_EQ(run.out, "");
    if (*c.errLine == '\0') {
      EXPECT_EQ(run.err.find("uihost answered"), std::string::npos) << run.err;
    } else {
      ASSERT_FALSE(run.errLines().empty());
      EXPECT_EQ(run.errLines().back(), c.errLine);
    }
  }
}

TEST(HostMisbehaves, AHugeAnswerIsRefusedWithBoundedMemory) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"huge_for=SetWindowTitle", "exit_after_show_ms=300"});
  const FaultRun run = sandbox.run(60s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(calls(run).size(), static_cast<std::size_t>(kStartUpCalls)) << "the start-up went on";
  EXPECT_LT(run.peakRssKib, kBoundedRssKib) << "the program held the 2 GiB answer";
  showPeak(run);
  const std::vector<std::string> out = run.outLines();
  ASSERT_EQ(out.size(), 1u) << run.out.substr(0, 2000);
  EXPECT_TRUE(startsWith(out[0], R"(httpRequest error: ["",4200128,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"] -> )"))
      << out[0];
  EXPECT_NE(out[0].find("larger than"), std::string::npos) << out[0];
}

TEST(HostMisbehaves, ConnectionsClosedAfterEveryAnswerAreReopened) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"close_each=1", "after_show=clicks:5", "exit_after_results=5"});
  const FaultRun run = sandbox.run(30s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(calls(run).size(), kStartUpCalls + 5u);
  std::set<int> ports;
  for (const FaultRequest& r : run.requests) ports.insert(r.remotePort);
  EXPECT_EQ(ports.size(), run.requests.size()) << "every request came on a connection of its own";
  std::vector<int> values = clickedValues(bodies(run.requests));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(HostMisbehaves, AFloodOfStderrLinesIsEchoedWholeWithBoundedMemory) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"after_show=flood:100000:20", "exit_after_show_ms=200"});
  const FaultRun run = sandbox.run(60s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_LT(run.peakRssKib, kBoundedRssKib);
  showPeak(run);
  const std::vector<std::string> err = run.errLines();
  std::size_t shortLines = 0, longLines = 0;
  int expectedNext = 0;
  bool inOrder = true;
  for (const std::string& line : err) {
    if (startsWith(line, "flood line ")) {
      inOrder = inOrder && std::stoi(line.substr(11)) == expectedNext;
      ++expectedNext;
      ++shortLines;
    } else if (line == std::string(65535, 'L')) {
      ++longLines;
    }
  }
  EXPECT_EQ(shortLines, 100000u);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(longLines, 20u) << "lines of 65,535 bytes are within the limit";
  EXPECT_EQ(run.err.find("reading stderr"), std::string::npos);
}

TEST(HostMisbehaves, AnOverlongLineStopsTheEchoButNeverBlocksTheHost) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"after_show=overlong:4096", "exit_after_show_ms=200"});
  const FaultRun run = sandbox.run(30s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0) << "the host wrote 4 MiB more and ended";
  EXPECT_LT(run.elapsed, 15s);
  const std::vector<std::string> err = run.errLines();
  EXPECT_EQ(countLines(err, "reading stderr: "), 1u);
  EXPECT_EQ(run.err.find("after the overlong line"), std::string::npos);
  EXPECT_LT(run.peakRssKib, kBoundedRssKib);
  showPeak(run);
}

TEST(HostMisbehaves, ARefusedRequestIsAFailedExchangeWhateverItsBody) {
  struct Case {
    const char* refuseAt;
    std::vector<std::string> mode;
    int exitStatus;
    const char* failedCall;  // what the stdout line holds before " -> "
    const char* error;       // how it ends
    std::size_t setTexts;    // the "SetText" requests that reached the host
  };
  const std::vector<Case> cases = {
      // A click's SetText turned away: said, and the next click is shown.
      {"SetText#1:503", {"after_show=clicks:2", "exit_after_results=2"}, 0, R"("SetText","Clicked: )",
       "HTTP 503 Service Unavailable", 2},
      // A start-up call that needs an object: the body "7" is no answer.
      {"MenuBar#1:401", {"exit_at=MenuBar#1"}, 1, R"(["",4200128,"widgets.QMainWindow","MenuBar"])",
       "HTTP 401 Unauthorized", 0},
      {"Show#1:403", {"exit_after_show_ms=300"}, 0, R"(["",4200128,"widgets.QMainWindow","Show"])",
       "HTTP 403 Forbidden", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuseAt);
    FaultSandbox sandbox;
    std::vector<std::string> mode = c.mode;
    mode.push_back(std::string("refuse_at=") + c.refuseAt);
    sandbox.useFaultHost(mode);
    const FaultRun run = sandbox.run(30s);

    ASSERT_TRUE(run.ended) << "the program hung";
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    const std::vector<std::string> out = run.outLines();
    ASSERT_EQ(out.size(), 1u) << run.out;
    EXPECT_TRUE(startsWith(out[0], "httpRequest error: [\"\","));
    const std::string ending = std::string("] -> ") + c.error;
    EXPECT_NE(out[0].find(c.failedCall), std::string::npos) << out[0];
    EXPECT_TRUE(out[0].size() > ending.size() &&
                out[0].compare(out[0].size() - ending.size(), std::string::npos, ending) == 0)
        << out[0];
    EXPECT_EQ(run.requestsHolding(R"("SetText")").size(), c.setTexts);
  }
}

TEST(HostMisbehaves, AHostWithoutTheFittingsOperationsStillShowsTheWindowAndTheDialog) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"original_only=1", "after_show=open", "exit_at=Exec#1"});
  const FaultRun run = sandbox.run(30s);

  ASSERT_TRUE(run.ended) << "the program hung";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "") << "every exchange was answered";
  const std::vector<FaultRequest> sent = calls(run);
  // The start-up's 28 messages and the size hint of the panel's fit, which
  // stops there; then the dialog without its message's width, and Exec.
  ASSERT_EQ(sent.size(), 28u + 1u + 23u + 1u);
  EXPECT_NE(sent[27].body.find(R"("widgets.QMainWindow","Show"])"), std::string::npos) << sent[27].body;
  EXPECT_NE(sent[28].body.find(R"("widgets.QLabel","SizeHint"])"), std::string::npos) << sent[28].body;
  EXPECT_NE(sent[29].body.find(R"("widgets.NewQDialog")"), std::string::npos) << sent[29].body;
  EXPECT_NE(sent.back().body.find(R"("widgets.QDialog","Exec"])"), std::string::npos) << sent.back().body;
  EXPECT_TRUE(run.requestsHolding(R"("SetMinimumWidth")").empty());
  EXPECT_EQ(run.requestsHolding(R"("SetFixedWidth")").size(), 1u) << "only the start-up's";
  std::vector<std::string> unanswered;
  for (const std::string& line : run.errLines()) {
    if (startsWith(line, "uihost answered")) unanswered.push_back(line);
  }
  EXPECT_EQ(unanswered, (std::vector<std::string>{
                                R"(uihost answered "SizeHint" with null, expected an array of 2 numbers)",
                                R"(uihost answered "ContentsMargins" with null, expected an array of 4 numbers)"}));
}

TEST(Callbacks, AThousandClicksInABurstAreEachCountedExactlyOnce) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"after_show=clicks:1000", "exit_after_results=1000"});
  const FaultRun run = sandbox.run(120s);

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "") << "no exchange failed";
  std::vector<int> values = clickedValues(bodies(run.requests));
  std::vector<int> expected(1000);
  for (int i = 0; i < 1000; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(values, expected) << "the handlers ran one at a time, in the order of the clicks";
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, expected);
  std::size_t results = 0;
  for (const FaultRequest& r : run.requests) {
    if (r.endpoint == "syncCallIntoRemoteResponse") {
      ++results;
      EXPECT_EQ(r.body, "");
    }
  }
  EXPECT_EQ(results, 1000u);
  EXPECT_LT(run.peakRssKib, 4 * kBoundedRssKib);
  showPeak(run);
}

}  // namespace
}  // namespace vorn::test
