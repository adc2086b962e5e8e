// SharedStreamReader: the delivery thread reads the stream while it is idle
// (a line then runs where it was read), the reader thread while the delivery
// thread is busy or waits nested, every line once and in order, the end seen
// whoever reads it, and neither thread woken while the stream is quiet.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "callbacks/callback_queue.h"
#include "callbacks/shared_stream_reader.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// The tests drive a SharedStreamReader through a pipe: the test body writes bytes, onLine records
// each line with the thread that read it, and linesOnce and endsWithin wait for what came of it.
// Two threads compete for the read end, the queue's delivery thread through the idle work attached
// in start(), and a thread started there that runs runReaderSide. A Gate blocks a queued task so
// that a test decides when the delivery thread is busy. The fixture's mutex guards lines, end and
// ended, which both threads and the test body share.
struct ReadLine {
  std::string text;
  bool onDelivery;  // read by the delivery thread
};

/// A gate a task can wait at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool reached = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // Arrival is recorded under the lock before the wait, so waitUntilReached also returns when it
    // is called late. Likewise a gate that was released first lets the task straight through.
    reached = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  void waitUntilReached() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    // One condition variable serves both directions, so all waiters are woken and each checks its
    // own flag.
    changed.notify_all();
  }
};

// Adds up the voluntary and nonvoluntary counters, since both names in the status file end in
// "ctxt_switches:"; counts of 12 and 3 give 15. A thread whose file cannot be opened gives 0.
long contextSwitches(long tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  long total = 0;
  std::string line;
  while (std::getline(status, line)) {
    if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

class SharedStreamReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds), 0);
    reader = std::make_unique<SharedStreamReader>(fds[0], [this](std::string_view line) { onLine(line); });
    ASSERT_TRUE(reader->valid());
  }
  // The order matters: closing the write end lets runReaderSide reach the end of the stream, so
  // the join can finish, and the idle work leaves the queue before the reader it came from is
  // destroyed.
  void TearDown() override {
    closeWriteEnd();
    if (readerThread.joinable()) readerThread.join();
    if (attached) queue.detachIdleWork();
    reader.reset();
    ::close(fds[0]);
  }

  void start(bool shared = true) {
    if (shared) {
      // A failed assertion only returns from start(), so no reader thread is started then and
      // TearDown finds nothing to join or detach.
      ASSERT_TRUE(queue.attachIdleWork(reader->idleWork()).ok());
      attached = true;
    }
    readerThread = std::thread([this, shared] {
      readerTid = static_cast<long>(::syscall(SYS_gettid));
      const Status status = reader->runReaderSide(shared);
      std::lock_guard<std::mutex> lock(mutex);
      // The status is stored before ended is set, under the same lock, so a test that saw
      // endsWithin return true can read end without locking.
      end = status;
      ended = true;
      changed.notify_all();
    });
  }
  void write(const std::string& bytes) const {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    // The -1 makes a second call do nothing, so TearDown can call this after a test has already
    // closed the end.
    fds[1] = -1;
  }
  // Every line the sink saw, once `count` of them have come (or 10 s passed).
  std::vector<ReadLine> linesOnce(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, 10s, [&] { return lines.size() >= count; });
    // The list is also returned after a timeout, possibly too short, so callers check its size
    // before they index it.
    return lines;
  }
  bool endsWithin(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, patience, [&] { return ended; });
  }

  void onLine(std::string_view line) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // This runs on whichever thread read the line, so the flag tells who read it. The text is
      // copied because a string_view owns no bytes.
      lines.push_back({std::string(line), queue.onDeliveryThread()});
    }
    changed.notify_all();
    // The hook runs after the mutex is released and the waiters are notified, so linesOnce can
    // return before the hook has pushed its task.
    if (lineHook) lineHook(line);
  }

  CallbackQueue queue;
  std::unique_ptr<SharedStreamReader> reader;
  std::function<void(std::string_view)> lineHook;  // set before start()
  int fds[2] = {-1, -1};
  bool attached = false;
  std::thread readerThread;
  std::atomic<long> readerTid{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ReadLine> lines;
  Status end;
  bool ended = false;
};

TEST_F(SharedStreamReaderTest, AnIdleDeliveryThreadReadsTheLineItself) {
  start();
  write("one\ntwo\n");
  const auto seen = linesOnce(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "one");
  EXPECT_TRUE(seen[0].onDelivery);
  EXPECT_TRUE(seen[1].onDelivery);
}

TEST_F(SharedStreamReaderTest, WhileTheDeliveryThreadIsBusyTheReaderThreadReadsAndThenHandsBack) {
  start();
  auto gate = std::make_shared<Gate>();  // the task may still hold it as the test ends
  ASSERT_TRUE(queue.push([gate] { gate->wait(); }).ok());
  // Without this wait the delivery thread might still be idle when the line arrives and read it
  // itself.
  gate->waitUntilReached();
  write("during\n");  // read once the delivery thread has been busy kReaderTakeOver
  const auto during = linesOnce(1);
  ASSERT_EQ(during.size(), 1u) << "the stream stalled behind a busy handler";
  EXPECT_FALSE(during[0].onDelivery);
  gate->release();
  std::this_thread::sleep_for(200ms);  // the delivery thread idles and takes the stream back
  write("after\n");
  const auto after = linesOnce(2);
  ASSERT_EQ(after.size(), 2u);
  // The list keeps growing through the test, so index 1 is the line written after the release.
  EXPECT_TRUE(after[1].onDelivery);
}

TEST_F(SharedStreamReaderTest, ANestedWaitLetsTheReaderThreadReadTheLinesThatEndIt) {
  std::atomic<bool> answered{false};
  std::atomic<bool> waitEnded{false};
  std::atomic<bool> answerOnDelivery{false};
  lineHook = [&](std::string_view line) {
    if (line != "answer") return;
    // The reader thread only queues the answer. The task must run inside waitUntil on the delivery
    // thread, where it sets the flag that the wait is checking.
    ASSERT_TRUE(queue.push([&] {
      answerOnDelivery = queue.onDeliveryThread();
      answered = true;
    }).ok());
  };
  start();
  // This gate is used the other way round: the task opens it and the test waits for it to open.
  auto waiting = std::make_shared<Gate>();
  ASSERT_TRUE(queue.push([&, waiting] {
    waiting->release();
    queue.waitUntil([&] { return answered.load(); });  // as a dialog's Exec waits
    waitEnded = true;
  }).ok());
  {
    std::unique_lock<std::mutex> lock(waiting->mutex);
    waiting->changed.wait(lock, [&] { return waiting->open; });
  }
  write("answer\n");  // while the delivery thread is busy in the task
  const auto seen = linesOnce(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].onDelivery);
  // Polls for up to 1000 times 10 ms, about 10 s, so a nested wait that never ends fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && !waitEnded; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(waitEnded);
  EXPECT_TRUE(answerOnDelivery) << "the nested task ran on the waiting thread";
}

TEST_F(SharedStreamReaderTest, TheEndSeenByTheDeliveryThreadEndsTheReaderSide) {
  start();
  write("a\nb\r\nlast without a line feed");
  closeWriteEnd();
  // The flag is set by the reader thread, so this shows that runReaderSide returned although the
  // delivery thread read the stream to its end.
  ASSERT_TRUE(endsWithin(10s));
  EXPECT_TRUE(end.ok()) << end.message();
  const auto seen = linesOnce(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "a");
  // The carriage return before the line feed is dropped, and the unfinished last line is still
  // delivered once the stream ends.
  EXPECT_EQ(seen[1].text, "b");
  EXPECT_EQ(seen[2].text, "last without a line feed");
  for (const ReadLine& line : seen) EXPECT_TRUE(line.onDelivery) << line.text;
}

TEST_F(SharedStreamReaderTest, TheEndIsSeenWhileAHandlerBlocks) {
  start();
  auto gate = std::make_shared<Gate>();  // the task may still hold it as the test ends
  ASSERT_TRUE(queue.push([gate] { gate->wait(); }).ok());
  gate->waitUntilReached();
  write("x\n");
  closeWriteEnd();
  EXPECT_TRUE(endsWithin(10s)) << "the reader side waited for the handler";
  EXPECT_TRUE(end.ok());
  // The gate opens only after the checks, so the end was reported while the handler was still
  // blocked.
  gate->release();
}

TEST_F(SharedStreamReaderTest, AnOverlongLineEndsItAsTooLarge) {
  start();
  // The 70007 bytes exceed the 65536 a Linux pipe holds by default, so the write can block until
  // someone reads; on the test's own thread it could stall the test.
  std::thread writer([this] { write("short\n" + std::string(70000, 'x') + "\n"); });
  ASSERT_TRUE(endsWithin(10s));
  EXPECT_EQ(end.code(), Status::Code::TooLarge);
  EXPECT_EQ(end.message(), "line longer than 65536 bytes");
  closeWriteEnd();  // the caller drains the rest (error_stream_reader)
  char sink[65536];
  // Draining comes before the join, because the writer may still be blocked on a full pipe.
  while (::read(fds[0], sink, sizeof sink) > 0) {
  }
  writer.join();
  EXPECT_EQ(linesOnce(1).front().text, "short");
}

TEST_F(SharedStreamReaderTest, ABurstAcrossTurnsRunsEveryLineOnceInOrder) {
  constexpr int kLines = 600;
  std::mutex runMutex;
  std::vector<int> ran;
  std::atomic<bool> allOnDelivery{true};
  lineHook = [&](std::string_view line) {
    const int n = std::stoi(std::string(line));
    ASSERT_TRUE(queue.push([&, n] {
      if (!queue.onDeliveryThread()) allOnDelivery = false;
      // Now and then a handler that outlasts the take-over.
      if (n % 50 == 0) std::this_thread::sleep_for(kReaderTakeOver + 3ms);
      std::lock_guard<std::mutex> lock(runMutex);
      ran.push_back(n);
    }).ok());
  };
  start();
  for (int i = 0; i < kLines; ++i) {
    write(std::to_string(i) + "\n");
    if (i % 7 == 0) std::this_thread::sleep_for(1ms);
  }
  closeWriteEnd();
  ASSERT_TRUE(endsWithin(30s));
  // The end of the stream only means that every line was read. Queued tasks may still be running,
  // so this waits up to about 30 s for them.
  for (int i = 0; i < 3000; ++i) {
    {
      std::lock_guard<std::mutex> lock(runMutex);
      if (ran.size() == static_cast<std::size_t>(kLines)) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  const auto seen = linesOnce(kLines);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kLines));
  std::size_t byReader = 0;
  for (int i = 0; i < kLines; ++i) {
    EXPECT_EQ(seen[i].text, std::to_string(i));
    if (!seen[i].onDelivery) ++byReader;
  }
  EXPECT_GT(byReader, 0u) << "the reader thread never took over";
  EXPECT_LT(byReader, static_cast<std::size_t>(kLines)) << "the delivery thread never read";
  std::lock_guard<std::mutex> lock(runMutex);
  std::vector<int> expected(kLines);
  for (int i = 0; i < kLines; ++i) expected[i] = i;
  // Lines are pushed from either thread, so a line lost, repeated or overtaken at a hand-over
  // would show up here.
  EXPECT_EQ(ran, expected);
  EXPECT_TRUE(allOnDelivery);
}

TEST_F(SharedStreamReaderTest, AQuietStreamWakesNeitherThread) {
  std::atomic<long> deliveryTid{0};
  lineHook = [&](std::string_view) {
    // The line may be read by either thread, but a queued task runs on the delivery thread, so the
    // id is taken there.
    ASSERT_TRUE(queue.push([&] { deliveryTid = static_cast<long>(::syscall(SYS_gettid)); }).ok());
  };
  start();
  write("settle\n");
  ASSERT_EQ(linesOnce(1).size(), 1u);
  for (int i = 0; i < 500 && deliveryTid == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_NE(deliveryTid.load(), 0);
  std::this_thread::sleep_for(kReaderTakeOver + 50ms);  // past any take-over the line's task could cause
  const long deliveryBefore = contextSwitches(deliveryTid);
  const long readerBefore = contextSwitches(readerTid);
  std::this_thread::sleep_for(300ms);
  // A thread that polled with a timeout would switch at least once in the 300 ms, so equal counts
  // mean that both stayed asleep.
  EXPECT_EQ(contextSwitches(deliveryTid), deliveryBefore);
  EXPECT_EQ(contextSwitches(readerTid), readerBefore);
}

TEST_F(SharedStreamReaderTest, UnsharedTheReaderThreadReadsItAll) {
  // No idle work is attached, so the queue has no part in reading the stream.
  start(/*shared=*/false);
  write("one\ntwo\n");
  closeWriteEnd();
  ASSERT_TRUE(endsWithin(10s));
  const auto seen = linesOnce(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].onDelivery);
  EXPECT_FALSE(seen[1].onDelivery);
}

}  // namespace
}  // namespace vorn
