// The TaskPool: kept worker threads that run independent tasks at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "vorn/status.h"

namespace vorn {

/// How a TaskPool keeps its workers.
struct TaskPoolSettings {
  /// Workers kept waiting for ever once started; an idle pool of this many
  /// sleeps without a single wake-up.
  std::size_t keptWorkers = 2;
  /// How long a worker beyond keptWorkers waits idle for a task before it ends.
  std::chrono::milliseconds idleLinger{10000};
};

/// Runs each task on a worker of its own at once: an idle worker takes it,
/// and when every worker is busy a new one starts, so a task that blocks (a
/// handler waiting in a modal dialog for minutes) never delays another. No
/// task waits in a queue behind a busy worker. Workers above keptWorkers end
/// after idleLinger without work. Thread-safe.
class TaskPool {
 public:
  explicit TaskPool(TaskPoolSettings settings = {});
  /// Waits for every running task to finish and every worker to end.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  /// Hands `task` to an idle worker, or starts a worker for it. Fails
  /// (Code::Unavailable, "cannot start a thread: <reason>"), without running
  /// it, when no worker is idle and no thread can be started. Any thread,
  /// tasks included.
  Status run(std::function<void()> task);

  /// Workers alive now, busy or idle (for tests and measurements).
  std::size_t workerCount() const;
  /// Workers waiting for a task now, with none promised to them.
  std::size_t idleWorkerCount() const;

  struct State;  ///< shared with the workers, which may outlive a run() call

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorn
