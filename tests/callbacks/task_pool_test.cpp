// The TaskPool: tasks run at once, a blocked task holds up no other, idle
// workers are reused, workers beyond the kept ones end, and the pool's end
// waits for what still runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "callbacks/task_pool.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int arrived = 0;

  void waitOpen() {
    std::unique_lock<std::mutex> lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  void openNow() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  bool waitArrived(int count, std::chrono::seconds limit = 20s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return arrived >= count; });
  }
};

// Polls `condition` until it holds or `limit` passes.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 20000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TaskPoolTest, ManyTasksRunAtOnceBeyondTheKeptWorkers) {
  // Every task waits until all of them have started: that ends only if each
  // got a worker of its own at once.
  constexpr int kTasks = 16;
  Gate gate;
  TaskPool pool(TaskPoolSettings{1, 60000ms});
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(pool.run([&gate] { gate.waitOpen(); }).ok());
  }
  ASSERT_TRUE(gate.waitArrived(kTasks));
  EXPECT_EQ(pool.workerCount(), static_cast<std::size_t>(kTasks));
  gate.openNow();
}

TEST(TaskPoolTest, ABlockedTaskHoldsUpNoLaterTask) {
  Gate blocker;
  TaskPool pool(TaskPoolSettings{1, 60000ms});
  ASSERT_TRUE(pool.run([&blocker] { blocker.waitOpen(); }).ok());
  ASSERT_TRUE(blocker.waitArrived(1));
  // The only kept worker is blocked; later tasks still run, and finish,
  // while it waits.
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.run([&done] { ++done; }).ok());
  EXPECT_TRUE(eventually([&] { return done.load() == 3; }));
  {
    std::lock_guard<std::mutex> lock(blocker.mutex);
    EXPECT_FALSE(blocker.open);
  }
  blocker.openNow();
}

TEST(TaskPoolTest, OneTaskAfterAnotherReusesTheIdleWorker) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  TaskPool pool(TaskPoolSettings{2, 60000ms});
  for (int i = 0; i < 50; ++i) {
    std::atomic<bool> ran{false};
    ASSERT_TRUE(pool.run([&] {
      std::lock_guard<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
      ran = true;
    }).ok());
    ASSERT_TRUE(eventually([&] { return ran.load() && pool.idleWorkerCount() == pool.workerCount(); }));
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(pool.workerCount(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);  // never on the caller
}

TEST(TaskPoolTest, WorkersBeyondTheKeptOnesEndWhenIdleAndTheKeptOnesStay) {
  Gate gate;
  TaskPool pool(TaskPoolSettings{2, 50ms});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(pool.run([&gate] { gate.waitOpen(); }).ok());
  ASSERT_TRUE(gate.waitArrived(6));
  EXPECT_EQ(pool.workerCount(), 6u);
  gate.openNow();
  EXPECT_TRUE(eventually([&] { return pool.workerCount() == 2; }));
  std::this_thread::sleep_for(300ms);  // several lingers: the kept two stay
  EXPECT_EQ(pool.workerCount(), 2u);
  EXPECT_EQ(pool.idleWorkerCount(), 2u);
  // And they still serve.
  std::atomic<int> done{0};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.run([&done] { ++done; }).ok());
  EXPECT_TRUE(eventually([&] { return done.load() == 2; }));
}

TEST(TaskPoolTest, ATaskMayHandTasksToItsOwnPool) {
  // Declared before the pool, whose end waits for the last link.
  std::atomic<int> depth{0};
  std::function<void(int)> chain;
  TaskPool pool(TaskPoolSettings{1, 60000ms});
  chain = [&](int level) {
    ++depth;
    if (level < 5) {
      EXPECT_TRUE(pool.run([&chain, level] { chain(level + 1); }).ok());
    }
  };
  ASSERT_TRUE(pool.run([&chain] { chain(1); }).ok());
  EXPECT_TRUE(eventually([&] { return depth.load() == 5; }));
}

TEST(TaskPoolTest, TheEndOfThePoolWaitsForRunningTasks) {
  std::atomic<int> finished{0};
  {
    TaskPool pool(TaskPoolSettings{1, 60000ms});
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(pool.run([&finished] {
        std::this_thread::sleep_for(50ms);
        ++finished;
      }).ok());
    }
  }
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
}  // namespace vorn
