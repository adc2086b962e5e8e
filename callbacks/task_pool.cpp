#include "callbacks/task_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vorn {

struct TaskPool::State {
  const TaskPoolSettings settings;
  mutable std::mutex mutex;
  std::condition_variable taskArrived;   // an idle worker has a task, or the pool stops
  std::condition_variable workerEnded;   // the destructor waits on it
  std::deque<std::function<void()>> tasks;  // never longer than `idle`
  std::size_t workers = 0;  // alive, busy or idle
  std::size_t idle = 0;     // waiting for a task, not yet promised one
  bool stopping = false;

  explicit State(TaskPoolSettings s) : settings(s) {}
};

namespace {

// A worker's life: take tasks while there are any, wait idle between them,
// end when the pool stops or when it lingered idle beyond the kept workers.
void work(const std::shared_ptr<TaskPool::State>& state, std::function<void()> first) {
  std::function<void()> task = std::move(first);
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    if (task) {
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the worker waits again
      lock.lock();
    }
    ++state->idle;
    const auto ready = [&] { return !state->tasks.empty() || state->stopping; };
    bool woke = true;
    if (state->workers > state->settings.keptWorkers) {
      woke = state->taskArrived.wait_for(lock, state->settings.idleLinger, ready);
    } else {
      state->taskArrived.wait(lock, ready);
    }
    if (!state->tasks.empty()) {
      // A task queued for an idle worker: whoever wakes first takes it.
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
      --state->idle;
      continue;
    }
    --state->idle;
    if (state->stopping || (!woke && state->workers > state->settings.keptWorkers)) break;
  }
  --state->workers;
  state->workerEnded.notify_all();
}

}  // namespace

TaskPool::TaskPool(TaskPoolSettings settings) : state_(std::make_shared<State>(settings)) {}

TaskPool::~TaskPool() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->stopping = true;
  state_->taskArrived.notify_all();
  state_->workerEnded.wait(lock, [this] { return state_->workers == 0; });
}

Status TaskPool::run(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->tasks.size() < state_->idle) {
      state_->tasks.push_back(std::move(task));
      state_->taskArrived.notify_one();
      return Status();
    }
    ++state_->workers;
  }
  try {
    std::thread(work, state_, std::move(task)).detach();
    return Status();
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    --state_->workers;
    state_->workerEnded.notify_all();
    return Status::unavailable(std::string("cannot start a thread: ") + e.what());
  }
}

std::size_t TaskPool::workerCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->workers;
}

std::size_t TaskPool::idleWorkerCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->idle - state_->tasks.size();
}

}  // namespace vorn
