// The ErrorStreamReader over a real pipe: which lines are callbacks, which are
// echoed, the length limit with the drain after it, read errors, and the
// threads that run callback lines and post their results.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "callbacks/callback_registry.h"
#include "callbacks/error_stream_reader.h"
#include "callbacks/task_pool.h"
#include "toolkit/host_error_stream.h"
#include "toolkit/toolkit_call.h"
#include "vorn/host_settings.h"
#include "vorn/proxy_classes.h"
#include "base/line_reader.h"
#include "support/console_capture.h"
#include "support/fake_host.h"
#include "transport/post_to_host.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeHost;
using test::RecordedRequest;

// The whole report for an overlong line, compared word for word with the captured error output.
// The number in the text has to agree with kMaxLineBytes.
const std::string kTooLongMessage = "reading stderr: line longer than 65536 bytes";

// Loops because write(2) on a pipe may take only part of the bytes; `done` marks where the next
// attempt starts. Gives false on the first error other than an interruption, for example once the
// read end is closed.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted call has written nothing, so the same range is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

TEST(ParseCallbackLineTest, FindsTheMarkerAndCutsThePayload) {
  using Kind = CallbackLine::Kind;
  struct Case {
    std::string line;
    Kind kind;
    std::string payload;
  };
  // "async:" contains "sync:", so the longer marker has to be looked for first, or an async line
  // would pass as Sync. It wins even when a sync marker stands earlier in the line. The payload
  // runs from the first occurrence of the chosen marker to its next occurrence or the end of the
  // line, so "async:[2] sync:[1]" keeps the sync part as payload while "sync:[1]sync:[2]" is cut
  // to "[1]".
  const std::vector<Case> cases = {
      {R"(sync:[7,"ConnectClicked",false])", Kind::Sync, R"([7,"ConnectClicked",false])"},
      {R"(async:[7,"ConnectClicked",true])", Kind::Async, R"([7,"ConnectClicked",true])"},
      {R"(log async:[7,"ConnectClicked",true])", Kind::Async, R"([7,"ConnectClicked",true])"},
      {"sync:[1] async:[2]", Kind::Async, "[2]"},
      {"async:[2] sync:[1]", Kind::Async, "[2] sync:[1]"},
      {"sync:[1]sync:[2]", Kind::Sync, "[1]"},
      {"async:[1]async:[2]async:[3]", Kind::Async, "[1]"},
      {"sync:", Kind::Sync, ""},
      {"plain text", Kind::None, ""},
      {"", Kind::None, ""},
      {"SYNC:[1]", Kind::None, ""},
      {"sync [1]", Kind::None, ""},
  };
  for (const Case& c : cases) {
    const CallbackLine parsed = parseCallbackLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.payload, c.payload) << c.line;
  }
}

// Each test gets its own pipe: the test writes to fds[1] as the host would, and
// serveHostErrorStream reads fds[0] on the `reader` thread until the write end is closed.
class ErrorStreamReaderTest : public ::testing::Test {
 protected:
  // By default, writing to a pipe without a reader kills the process. With the signal ignored,
  // write fails instead and writeAll returns false.
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    // Comes before the reader thread starts, so that a callback line finds the fake host already
    // in place for its result.
    host.pointClientHere();
    ASSERT_EQ(::pipe(fds), 0);
    reader = std::thread([this] { serveHostErrorStream(fds[0]); });
  }
  void TearDown() override {
    // The order matters: the reader ends when the last write end is closed, so joining first would
    // hang. The read end is closed only after the join, when nobody reads from it any more.
    closeWriteEnd();
    if (reader.joinable()) reader.join();
    ::close(fds[0]);
  }
  // Can be called repeatedly: the -1 keeps TearDown from closing the number a second time after
  // feedAndEnd, when it might already belong to another file.
  void closeWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  // Writes `bytes`, ends the stream and waits for the reader to end.
  void feedAndEnd(const std::string& bytes) {
    // An expectation that doesn't stop the test, so that the close and the join below still happen
    // after a failed write.
    EXPECT_TRUE(writeAll(fds[1], bytes));
    closeWriteEnd();
    // After the join every echoed line has been captured, so console.err() can be compared at
    // once. Results of callback lines may still be on their way, which is why tests wait for those
    // with waitForRequests. The thread can be joined only once; TearDown checks joinable() for
    // that reason.
    reader.join();
  }

  ConsoleCapture console;
  FakeHost host;
  int fds[2] = {-1, -1};
  std::thread reader;
};

TEST_F(ErrorStreamReaderTest, EchoesEveryOtherLineWholeByTheLineRules) {
  // 65535 bytes, the longest line that is still accepted.
  const std::string longest(kMaxLineBytes - 1, 'y');
  feedAndEnd("first\r\nsecond\n\nthird\r\r\n" + longest + "\nno line feed at the end");
  // One carriage return before the line feed belongs to the line end and is dropped, so
  // "third\r\r\n" keeps one of its two. The last line is delivered by the end of the stream
  // instead of a line feed.
  EXPECT_EQ(console.err(), (std::vector<std::string>{"first", "second", "", "third\r", longest,
                                                     "no line feed at the end"}));
  EXPECT_TRUE(console.out().empty());
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(ErrorStreamReaderTest, TheEndOfTheStreamEndsItSilently) {
  feedAndEnd("");
  EXPECT_TRUE(console.err().empty());
  EXPECT_TRUE(console.out().empty());
}

TEST_F(ErrorStreamReaderTest, ALongerLineEndsTheReadingAndTheRestIsDrained) {
  // The writer goes on writing far more than a pipe holds; it must not block.
  std::string rest;
  while (rest.size() < (1u << 20)) rest += "sync:[9001,\"NeverRun\"]\nanother line\n";
  // The line of z has exactly kMaxLineBytes bytes, the shortest that is too long. Handle 9001 has
  // no callable, so a callback line still handled after it would show up both as a refusal on the
  // console and as a request to the host.
  const std::string bytes = "before\n" + std::string(kMaxLineBytes, 'z') + "\n" + rest;
  // Written from a second thread so that the test can put a time limit on it; a blocked write on
  // the test's own thread would hang the run.
  auto writer = std::async(std::launch::async, [&] {
    const bool written = writeAll(fds[1], bytes);
    closeWriteEnd();
    return written;
  });
  // The writer can finish only if the reader keeps emptying the pipe after it has reported the
  // long line.
  const bool finished = writer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the writer blocked on a full pipe";
  reader.join();
  // With the only read end closed, the blocked write fails and writer.get() can return. The
  // descriptor opened in its place gives TearDown a valid number to close.
  if (!finished) ::close(fds[0]), fds[0] = ::open("/dev/null", O_RDONLY);  // frees the writer
  EXPECT_TRUE(writer.get());
  EXPECT_EQ(console.err(), (std::vector<std::string>{"before", kTooLongMessage}));
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(ErrorStreamReaderTest, ALineOf65536BytesBeforeItsLineFeedIsTooLong) {
  // Together with the 65535 byte line of the echo test this pins the limit from both sides. The
  // line "after" must not be echoed, since reading has ended by then.
  feedAndEnd(std::string(kMaxLineBytes, 'z') + "\nafter\n");
  EXPECT_EQ(console.err(), std::vector<std::string>{kTooLongMessage});
}

TEST(ErrorStreamReaderReadErrorTest, AReadErrorIsReportedAndEndsTheReader) {
  // Needs no pipe and no second thread: the first read fails, so the reader returns on the test's
  // own thread.
  ConsoleCapture console;
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  serveHostErrorStream(directory);  // read(2) on a directory fails with EISDIR
  ::close(directory);
  // The part after the prefix is the system's text for EISDIR.
  EXPECT_EQ(console.err(), std::vector<std::string>{"reading stderr: Is a directory"});
}

// What the callables of these tests saw; filled on the line threads.
struct Seen {
  // Guards all the other fields, because callables write them on the reader's line threads while
  // the test reads them on its own.
  std::mutex mutex;
  // Signalled after secondDone has become true.
  std::condition_variable changed;
  std::vector<bool> clicks;
  // The condition the first callable waits for. As it is a stored flag, the wait also succeeds
  // when the second callable was done before it began.
  bool secondDone = false;
  // What the first callable's wait returned: false means that it ran into its time limit.
  bool firstSawSecond = false;
  std::vector<std::string> finished;
};

// Created on first use and never destroyed, so a callable still running on a line thread while the
// program exits finds it intact. Its contents carry over from one test to the next.
Seen& seen() {
  static Seen* instance = new Seen;
  return *instance;
}

std::vector<std::string> bodiesOf(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> bodies;
  for (const auto& r : requests) bodies.push_back(r.body);
  return bodies;
}

TEST_F(ErrorStreamReaderTest, EachCallbackLineRunsItsCallableAndPostsToItsEndpoint) {
  registerCallable(7, "ConnectClicked", makeCallable([](bool checked) {
                     std::lock_guard<std::mutex> lock(seen().mutex);
                     seen().clicks.push_back(checked);
                   }));
  registerCallable(7020, "Value", makeCallable([] { return 5; }));
  feedAndEnd(
      "sync:[7,\"ConnectClicked\",false]\n"
      "log async:[7,\"ConnectClicked\",true]\n"
      "plain text\n"
      "sync:[7,\"ConnectClicked\",false]sync:cut off here\r\n"
      "x sync:[7,\"ConnectClicked\",true] async:[7,\"ConnectClicked\",false]\n"
      "async:[7020,\"Value\"]");
  // The reader's end doesn't mean that the results have been posted, so the requests are awaited
  // before they are read.
  ASSERT_TRUE(host.waitForRequests(5));

  const auto sync = host.requestsTo("/syncCallIntoRemoteResponse");
  const auto async = host.requestsTo("/asyncCallIntoRemoteResponse");
  EXPECT_EQ(bodiesOf(sync), (std::vector<std::string>{"", ""}));
  std::vector<std::string> asyncBodies = bodiesOf(async);
  // Sorted, so that the comparison doesn't depend on the order in which the posts arrived.
  std::sort(asyncBodies.begin(), asyncBodies.end());
  EXPECT_EQ(asyncBodies, (std::vector<std::string>{"", "", "5"}));
  for (const auto& r : host.requests()) {
    // Asserted because the next line dereferences the pointer.
    ASSERT_NE(r.header("Content-Type"), nullptr);
    EXPECT_EQ(*r.header("Content-Type"), "text");
  }
  {
    std::lock_guard<std::mutex> lock(seen().mutex);
    std::vector<bool> clicks = seen().clicks;
    std::sort(clicks.begin(), clicks.end());
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, false, true}));
  }
  // A line with a marker isn't echoed at all, not even the text around its payload such as "log "
  // or "cut off here".
  EXPECT_EQ(console.err(), std::vector<std::string>{"plain text"});
}

TEST_F(ErrorStreamReaderTest, ARefusedCallbackLineIsStillAnswered) {
  // No callable is registered for handle 9999. The refusal is reported on the console, and a
  // response still goes to the sync endpoint, just as for a callback that ran.
  feedAndEnd("sync:[9999,\"Nothing\"]\n");
  ASSERT_TRUE(host.waitForRequests(1));
  const auto requests = host.requests();
  EXPECT_EQ(requests[0].path, "/syncCallIntoRemoteResponse");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(console.err(), std::vector<std::string>{
                               R"(callback request refused: no callable for handle 9999 and key "Nothing": [9999,"Nothing"])"});
}

/// The reader with concurrent delivery chosen (HostSettings::concurrentHandlers).
class ConcurrentErrorStreamReaderTest : public ErrorStreamReaderTest {
 protected:
  void SetUp() override {
    // Set before the base class starts the reader thread, so that the reader sees the choice from
    // its first line.
    hostSettings().concurrentHandlers = true;
    ErrorStreamReaderTest::SetUp();
  }
  void TearDown() override {
    // The reader is joined while the setting still holds. The setting is global and has to be put
    // back, or the in-order tests that follow would run with concurrent delivery.
    ErrorStreamReaderTest::TearDown();
    hostSettings().concurrentHandlers = false;
  }
};

TEST_F(ConcurrentErrorStreamReaderTest, TwoCallbackLinesRunAtOnceAndMayFinishInEitherOrder) {
  // The first callable waits until the second has run: that can only end
  // well if they run on two threads at once.
  registerCallable(7010, "First", makeCallable([] {
                     std::unique_lock<std::mutex> lock(seen().mutex);
                     // Waiting releases the mutex, without which the second callable could never
                     // set the flag. The 20 seconds are shorter than the test's own 30, so lines
                     // run one after the other show up as a false flag, not as a missing request.
                     seen().firstSawSecond = seen().changed.wait_for(
                         lock, std::chrono::seconds(20), [] { return seen().secondDone; });
                     seen().finished.push_back("first");
                     return std::string("first");
                   }));
  registerCallable(7011, "Second", makeCallable([] {
                     {
                       // The block ends before notify_all, so the woken thread doesn't run
                       // straight into a mutex that is still held.
                       std::lock_guard<std::mutex> lock(seen().mutex);
                       seen().secondDone = true;
                       seen().finished.push_back("second");
                     }
                     seen().changed.notify_all();
                     return std::string("second");
                   }));
  feedAndEnd("sync:[7010,\"First\"]\nsync:[7011,\"Second\"]\n");
  ASSERT_TRUE(host.waitForRequests(2, std::chrono::seconds(30)));
  {
    std::lock_guard<std::mutex> lock(seen().mutex);
    EXPECT_TRUE(seen().firstSawSecond);
    // This order is certain once the wait succeeded: "second" is added under the same lock that
    // sets the flag, and "first" only after the wait has seen it.
    EXPECT_EQ(seen().finished, (std::vector<std::string>{"second", "first"}));
  }
  // Each result is posted by its own thread, in whichever order they come.
  std::vector<std::string> bodies = bodiesOf(host.requestsTo("/syncCallIntoRemoteResponse"));
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"\"first\"", "\"second\""}));
}

TEST_F(ErrorStreamReaderTest, ABurstOfLinesReachesItsHandlerInOrderOneAtATime) {
  constexpr int kLines = 1000;
  std::mutex mutex;
  std::vector<int> order;
  // Collects the threads the handler ran on; a single entry at the end means that one thread
  // served all the lines.
  std::set<std::thread::id> threads;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  registerCallable(7040, "Step", makeCallable([&](int step) {
                     // `running` counts the handlers that are inside at this moment. If a second
                     // one entered before the first had left, `now` would be 2 and mostAtOnce
                     // would keep it.
                     const int now = ++running;
                     if (now > mostAtOnce) mostAtOnce = now;
                     {
                       std::lock_guard<std::mutex> lock(mutex);
                       order.push_back(step);
                       threads.insert(std::this_thread::get_id());
                     }
                     --running;
                     return step;
                   }));
  std::string lines;
  for (int i = 0; i < kLines; ++i) lines += "async:[7040,\"Step\"," + std::to_string(i) + "]\n";
  feedAndEnd(lines);
  // A result is posted after its handler has returned, so 1000 requests also mean that no handler
  // still uses the local variables captured by reference.
  ASSERT_TRUE(host.waitForRequests(kLines, std::chrono::seconds(60)));

  std::vector<int> expected(kLines);
  for (int i = 0; i < kLines; ++i) expected[i] = i;
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads.size(), 1u);
  }
  EXPECT_EQ(mostAtOnce.load(), 1);
  // One thread posts each result after its handler: they arrive in order.
  const auto results = bodiesOf(host.requestsTo("/asyncCallIntoRemoteResponse"));
  ASSERT_EQ(results.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(results[i], std::to_string(i));
}

TEST_F(ErrorStreamReaderTest, AHandlerWaitingInExecRunsTheLaterLinesOnItsOwnThread) {
  // The host answers "Exec" once "Accept" has come, as a dialog finishes when
  // its Close button's handler accepts it. (Shared with the host's threads,
  // which may still answer the last result after the test's end.)
  struct Dialog {
    std::mutex mutex;
    std::condition_variable changed;
    bool accepted = false;
  };
  auto state = std::make_shared<Dialog>();
  host.setResponder([state](const RecordedRequest& request) {
    // The responder sees every request, results of callbacks included. Waiting for Exec's answer
    // releases this mutex, so the thread that answers Accept can set the flag.
    std::unique_lock<std::mutex> lock(state->mutex);
    if (request.body.find("\"Exec\"") != std::string::npos) {
      state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->accepted; });
      // "1" if Accept came in time and "0" after 20 seconds without it, which makes a handler that
      // was never served visible in the events.
      return test::FakeAnswer{state->accepted ? "1" : "0"};
    }
    if (request.body.find("\"Accept\"") != std::string::npos) {
      state->accepted = true;
      state->changed.notify_all();
    }
    return test::FakeAnswer{"null"};
  });
  const ObjectProxy dialog = makeProxy<qt::QDialog>(60).object();
  std::vector<std::string> events;
  std::thread::id openThread, closeThread;
  registerCallable(7050, "Open", makeCallable([&] {
                     openThread = std::this_thread::get_id();
                     events.push_back("open");
                     // Blocks until the host answers Exec, which takes the Accept sent by the
                     // Close handler. The two later lines therefore have to run inside this very
                     // call.
                     const Value result = callHost(methodCall(dialog, "Exec", {}));
                     events.push_back("exec gave " + describeAnswer(result));
                   }));
  registerCallable(7051, "Click", makeCallable([&] { events.push_back("click"); }));
  registerCallable(7052, "Close", makeCallable([&] {
                     closeThread = std::this_thread::get_id();
                     events.push_back("close");
                     callHost(methodCall(dialog, "Accept", {}));
                   }));
  // A click and Close come while the dialog is open, after Exec went out.
  ASSERT_TRUE(writeAll(fds[1], "async:[7050,\"Open\"]\n"));
  // The first request is Exec itself, so from here on the Open handler is known to be waiting in
  // its call.
  ASSERT_TRUE(host.waitForRequests(1));
  feedAndEnd("async:[7051,\"Click\"]\nasync:[7052,\"Close\"]\n");
  // Exec, the click's result, Accept, Close's result, Open's result.
  ASSERT_TRUE(host.waitForRequests(5, std::chrono::seconds(30)));

  // "exec gave 1" comes last because Exec returns only after Close has sent Accept.
  EXPECT_EQ(events, (std::vector<std::string>{"open", "click", "close", "exec gave 1"}));
  EXPECT_EQ(closeThread, openThread) << "the waiting thread runs the lines that came meanwhile";
}

TEST(ErrorStreamReaderWorkersTest, LinesOneAfterAnotherShareAWorkerAndABlockedOneHoldsUpNone) {
  std::signal(SIGPIPE, SIG_IGN);
  ConsoleCapture console;
  FakeHost host;
  host.pointClientHere();
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int counted = 0;
  registerCallable(7030, "Count", makeCallable([&] {
                     std::lock_guard<std::mutex> lock(mutex);
                     ++counted;
                   }));
  registerCallable(7031, "Block", makeCallable([&] {
                     std::unique_lock<std::mutex> lock(mutex);
                     changed.wait(lock, [&] { return released; });
                   }));
  // Declared after the mutex, the flag and the counter that the callables capture, so it is
  // destroyed before them.
  TaskPool workers(TaskPoolSettings{1, std::chrono::minutes(1)});
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread reader([&] {
    // Calls the reader's inner function directly, to hand it a pool whose workers the test can
    // count. The results still go to the fake host, so waitForRequests can count the answered
    // lines.
    runErrorStreamReader(fds[0], [](std::string_view endpoint, const std::string& result) {
      postToHost(endpoint, result);
    }, workers);
  });
  // A worker's post reaches the host before the worker is idle again. Without this wait the next
  // line could find it busy and start a second one. Gives up after 20000 rounds of 1 ms, at least
  // 20 seconds.
  const auto allIdle = [&] {
    for (int i = 0; i < 20000 && workers.idleWorkerCount() != workers.workerCount(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return workers.idleWorkerCount() == workers.workerCount();
  };

  // One line at a time: the one worker serves them all.
  const std::string count = "sync:[7030,\"Count\"]\n";
  for (std::size_t i = 1; i <= 10; ++i) {
    const bool served = writeAll(fds[1], count) && host.waitForRequests(i) && allIdle();
    EXPECT_TRUE(served) << "line " << i;
    // Stops at the first failure, so that the long waits aren't repeated for each remaining line.
    if (!served) break;
  }
  EXPECT_EQ(workers.workerCount(), 1u);

  // A handler that blocks: the lines after it still run and are answered.
  EXPECT_TRUE(writeAll(fds[1], "sync:[7031,\"Block\"]\n" + count + count + count));
  // Ten lines from the loop and the three after the blocked one make 13; the blocked line's own
  // answer is the 14th, after its release.
  EXPECT_TRUE(host.waitForRequests(13));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(counted, 13);
    // Set under the mutex, so the change can't fall between the blocked handler's check of the
    // flag and its going to sleep.
    released = true;
  }
  changed.notify_all();
  EXPECT_TRUE(host.waitForRequests(14));
  EXPECT_GE(workers.workerCount(), 2u);
  ::close(fds[1]);
  // Closing the write end lets the reader finish. It has to be joined before `workers` and `fds`,
  // which its lambda refers to, go out of scope.
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(console.err().empty());
}

}  // namespace
}  // namespace vorn
