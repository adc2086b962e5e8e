// The CallbackQueue: tasks run one at a time in the order they were pushed,
// on one delivery thread; a task waiting through waitUntil runs the tasks
// queued behind it, nested, on that same thread; other threads only wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "callbacks/callback_queue.h"

namespace vorn {
namespace {

// Pusher p pushes p, p + 4, p + 8 and so on, so pusher 1 pushes 1, 5, 9 up to 997 and each of the
// four has 250 tasks.
TEST(CallbackQueueTest, ABurstRunsInOrderOneAtATimeOnOneThread) {
  constexpr int kTasks = 1000;
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  {
    CallbackQueue queue;
    // Pushed from four threads at once, each its own increasing run.
    std::vector<std::thread> pushers;
    for (int p = 0; p < 4; ++p) {
      pushers.emplace_back([&, p] {
        for (int i = p; i < kTasks; i += 4) {
          // A failed ASSERT inside this lambda ends only this pusher; the size check further down
          // then fails as well.
          ASSERT_TRUE(queue.push([&, i] {
            const int now = ++running;
            int seen = mostAtOnce.load();
            // Raises the maximum to `now`. A failed exchange reloads `seen`, so the loop ends once
            // the stored value is at least `now`. Two overlapping tasks would leave 2 here.
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            // Gives another thread the chance to run while this task still counts as running, so
            // that an overlap would show.
            std::this_thread::yield();
            {
              std::lock_guard<std::mutex> lock(mutex);
              order.push_back(i);
              threads.push_back(std::this_thread::get_id());
            }
            --running;
          }).ok());
        }
      });
    }
    // The pushers use the queue by reference, so they must have ended before it is destroyed.
    for (auto& pusher : pushers) pusher.join();
  }  // the destructor waits for every task

  ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
  EXPECT_EQ(mostAtOnce.load(), 1);
  for (const std::thread::id& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  // Each pusher's tasks keep their order among themselves.
  for (int p = 0; p < 4; ++p) {
    // How the four pushers interleave is left open, so order is checked for each remainder alone:
    // 0, 4, 1, 8, 5 passes, while 4 before 0 does not.
    int last = -1;
    for (int i : order) {
      if (i % 4 != p) continue;
      EXPECT_GT(i, last);
      last = i;
    }
  }
}

TEST(CallbackQueueTest, AWaitOnTheDeliveryThreadRunsTheLaterTasksNestedAndInOrder) {
  std::mutex mutex;
  std::vector<std::string> events;
  std::thread::id waiter, nested;
  std::atomic<bool> answered{false};
  const auto note = [&](const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
  };
  {
    CallbackQueue queue;
    ASSERT_TRUE(queue.push([&] {
      waiter = std::this_thread::get_id();
      EXPECT_TRUE(queue.onDeliveryThread());
      note("wait begins");
      // The third task only sets the flag and does not call wake(), so the condition has to be
      // read again after each nested task.
      queue.waitUntil([&] { return answered.load(); });
      note("wait ends");
    }).ok());
    ASSERT_TRUE(queue.push([&] { note("later 1"); }).ok());
    ASSERT_TRUE(queue.push([&] {
      nested = std::this_thread::get_id();
      note("later 2 answers");
      answered = true;  // as the dialog's Close handler ends its Exec
    }).ok());
    ASSERT_TRUE(queue.push([&] { note("after the wait"); }).ok());
  }
  // "after the wait" comes last although it was queued during the wait or before it: waitUntil
  // stops taking tasks once its condition holds. No lock is needed here, as the queue's destructor
  // has waited for the tasks.
  EXPECT_EQ(events, (std::vector<std::string>{"wait begins", "later 1", "later 2 answers", "wait ends",
                                              "after the wait"}));
  EXPECT_EQ(nested, waiter);
}

TEST(CallbackQueueTest, AWaitOnAnotherThreadRunsNothingAndEndsAtItsWake) {
  CallbackQueue queue;
  EXPECT_FALSE(queue.onDeliveryThread());
  std::atomic<bool> release{false};
  std::atomic<bool> blockerStarted{false};
  // Occupies the delivery thread, so that the task pushed next stays in the queue for the whole
  // wait.
  ASSERT_TRUE(queue.push([&] {
    blockerStarted = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }).ok());
  std::atomic<bool> ranLater{false};
  ASSERT_TRUE(queue.push([&] { ranLater = true; }).ok());
  while (!blockerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<bool> arrived{false};
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before wake(): in the other order the waiter could wake, find the condition still false
    // and go back to waiting.
    arrived = true;
    queue.wake();
  });
  queue.waitUntil([&] { return arrived.load(); });
  EXPECT_FALSE(ranLater) << "a thread other than the delivery thread ran a queued task";
  // Only the task still waiting is counted, not the blocker that is already running.
  EXPECT_EQ(queue.queuedCount(), 1u);
  answer.join();
  release = true;
}

/// Idle work that records its calls; its wait() blocks until interrupted,
/// as a wait on a quiet stream does.
struct RecordingIdleWork {
  // Guards `calls` and `interrupted`. The one condition variable serves both the blocked wait and
  // callsOnce(), hence notify_all throughout.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  // Stays set until a wait takes it, so an interrupt that comes before the wait is not lost.
  bool interrupted = false;
  std::chrono::milliseconds lingerAfterInterrupt{0};
  std::atomic<bool> waitReturned{false};

  IdleWork work() {
    return IdleWork{[this] {
                      std::unique_lock<std::mutex> lock(mutex);
                      calls.push_back("wait");
                      changed.notify_all();
                      changed.wait(lock, [&] { return interrupted; });
                      // One interrupt ends one wait; left set, it would make every later wait
                      // return at once.
                      interrupted = false;
                      // Released before the linger, so that an interrupt or callsOnce() is not
                      // held up by it.
                      lock.unlock();
                      std::this_thread::sleep_for(lingerAfterInterrupt);
                      // Set as the last step, so it is still false if someone goes on before the
                      // wait has really returned.
                      waitReturned = true;
                    },
                    [this] {
                      std::lock_guard<std::mutex> lock(mutex);
                      interrupted = true;
                      changed.notify_all();
                    },
                    [this] { note("busy"); }, [this] { note("nested wait"); }};
  }
  void note(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
    changed.notify_all();
  }
  // Waits until `count` calls have been made, a run of waits counting as
  // one (an interrupt that came as a wait ended ends the next one at once);
  // gives them so.
  std::vector<std::string> callsOnce(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<std::string> merged;
    // The list is merged afresh at each check, as calls may have been added: wait, wait, busy,
    // wait becomes wait, busy, wait. After ten seconds it gives what there is, so a missing call
    // fails a comparison instead of hanging the test.
    changed.wait_for(lock, std::chrono::seconds(10), [&] {
      merged.clear();
      for (const std::string& call : calls) {
        if (call != "wait" || merged.empty() || merged.back() != "wait") merged.push_back(call);
      }
      return merged.size() >= count;
    });
    return merged;
  }
};

TEST(CallbackQueueIdleWorkTest, TheIdleDeliveryThreadWaitsInItAndAPushFromElsewhereInterruptsIt) {
  // Declared before the queue and so destroyed after it, because the functions handed over by
  // work() point into this object.
  RecordingIdleWork idle;
  CallbackQueue queue;
  ASSERT_TRUE(queue.attachIdleWork(idle.work()).ok());
  EXPECT_EQ(idle.callsOnce(1), std::vector<std::string>{"wait"}) << "the delivery thread starts with it";

  std::promise<bool> ran;
  ASSERT_TRUE(queue.push([&] { ran.set_value(queue.onDeliveryThread()); }).ok());
  auto result = ran.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the wait was not interrupted";
  EXPECT_TRUE(result.get());
  EXPECT_EQ(idle.callsOnce(3), (std::vector<std::string>{"wait", "busy", "wait"}));
  queue.detachIdleWork();
}

TEST(CallbackQueueIdleWorkTest, BusyIsToldOnceForARunOfTasksAndNestedWaitAsATaskWaits) {
  RecordingIdleWork idle;
  CallbackQueue queue;
  ASSERT_TRUE(queue.attachIdleWork(idle.work()).ok());
  // Makes sure the delivery thread is already in its idle wait, so that "wait" comes first in the
  // list.
  idle.callsOnce(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> answered{false};
  // Holds the delivery thread until all three tasks are queued; otherwise it could go idle between
  // them and be told busy more than once.
  ASSERT_TRUE(queue.push([released] { released.wait(); }).ok());
  ASSERT_TRUE(queue.push([&] { queue.waitUntil([&] { return answered.load(); }); }).ok());
  ASSERT_TRUE(queue.push([&] { answered = true; }).ok());
  release.set_value();
  // One run of three tasks, the second waiting nested while the third runs.
  EXPECT_EQ(idle.callsOnce(4), (std::vector<std::string>{"wait", "busy", "nested wait", "wait"}));
  queue.detachIdleWork();
}

TEST(CallbackQueueIdleWorkTest, OneWorkAtATimeAndDetachWaitsForTheCallUnderWay) {
  RecordingIdleWork first;
  // Keeps the wait running for 50 ms after its interrupt, so a detach that did not wait for it
  // would return with waitReturned still false.
  first.lingerAfterInterrupt = std::chrono::milliseconds(50);
  RecordingIdleWork second;
  CallbackQueue queue;
  ASSERT_TRUE(queue.attachIdleWork(first.work()).ok());
  first.callsOnce(1);
  EXPECT_EQ(queue.attachIdleWork(second.work()).code(), Status::Code::Refused);
  queue.detachIdleWork();
  EXPECT_TRUE(first.waitReturned) << "detach returned while its wait still ran";

  // Detached, the delivery thread waits for tasks alone; new work may come.
  std::promise<void> ran;
  ASSERT_TRUE(queue.push([&] { ran.set_value(); }).ok());
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_TRUE(queue.attachIdleWork(second.work()).ok());
  EXPECT_EQ(second.callsOnce(1), std::vector<std::string>{"wait"});
  queue.detachIdleWork();
  // The task run after the detach would have added a "busy" here if the first work were still
  // being told.
  EXPECT_EQ(first.callsOnce(1), std::vector<std::string>{"wait"}) << "no call of it after the detach";
}

}  // namespace
}  // namespace vorn
