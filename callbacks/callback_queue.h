// The CallbackQueue: callback lines run one at a time, in the order the host
// wrote them, on one delivery thread, as Qt runs its slots on its GUI thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "vorn/status.h"

namespace vorn {

/// What the delivery thread does while no task is queued, instead of only
/// waiting: reading the stream whose lines become its tasks, so that a line
/// that comes while it is idle runs on the thread that read it, with no
/// hand-off (shared_stream_reader.h). Every member is called outside the
/// queue's lock.
struct IdleWork {
  /// On the delivery thread, with no task queued: waits for input and
  /// handles it (which may push tasks from this thread), then returns; or
  /// returns soon after interrupt().
  std::function<void()> wait;
  /// Makes a wait() under way, or the next one, return soon. Any thread.
  std::function<void()> interrupt;
  /// On the delivery thread: it turns from waiting to running tasks.
  std::function<void()> busy;
  /// On the delivery thread: a task is about to wait in waitUntil, during
  /// which later input must still be read.
  std::function<void()> nestedWait;
};

/// Tasks queue in the order they are pushed and run one after the other on
/// the queue's delivery thread, which starts with the first push (or with
/// attachIdleWork) and lives as long as the queue. While a task waits in a
/// call during which the host runs an event loop (waitUntil on the delivery
/// thread: a dialog's Exec), the delivery thread runs the tasks queued behind
/// it meanwhile, nested in that wait, as Qt's nested event loop runs later
/// events inside the slot that waits; so the dialog's own buttons' handlers
/// run while its Exec waits, and nothing ever waits behind a handler that
/// waits for them. Thread-safe.
class CallbackQueue {
 public:
  CallbackQueue() = default;
  /// Waits for the tasks queued and running to finish, then ends the
  /// delivery thread. A queue whose tasks may block for ever (the process's
  /// own) is never destroyed. Detach idle work first.
  ~CallbackQueue();
  CallbackQueue(const CallbackQueue&) = delete;
  CallbackQueue& operator=(const CallbackQueue&) = delete;

  /// Queues `task` behind every task pushed before. Fails
  /// (Code::Unavailable, "cannot start a thread: <reason>"), queuing
  /// nothing, when the delivery thread cannot be started. Any thread.
  Status push(std::function<void()> task);

  /// Has the delivery thread do `work` whenever no task is queued, starting
  /// the thread if need be. Fails, attaching nothing, when the thread cannot
  /// be started (Code::Unavailable) or other work is attached already
  /// (Code::Refused). Any thread.
  Status attachIdleWork(IdleWork work);

  /// Takes the attached idle work away; returns once the delivery thread
  /// runs none of its members any more. Any thread but the delivery thread.
  void detachIdleWork();

  /// Returns once `arrived()` is true; it is tested under the queue's lock,
  /// at once and after each wake(). On the delivery thread the queued tasks
  /// run meanwhile, in order, each to its end; on any other thread this only
  /// waits. `arrived` must not call into the queue.
  void waitUntil(const std::function<bool()>& arrived);

  /// Makes every waitUntil test its condition again. Any thread.
  void wake();

  /// True on this queue's delivery thread.
  bool onDeliveryThread() const;

  /// Tasks queued and not yet started (for tests).
  std::size_t queuedCount() const;

 private:
  void deliver();
  Status startDeliveryLocked();
  /// Calls `member` of the attached work with the lock released.
  void callIdleWork(std::unique_lock<std::mutex>& lock, std::function<void()> IdleWork::*member);

  mutable std::mutex mutex_;
  std::condition_variable changed_;  ///< a task queued, a wake(), or stopping
  std::deque<std::function<void()>> tasks_;
  std::thread delivery_;   ///< started by the first push
  bool stopping_ = false;
  std::unique_ptr<IdleWork> idleWork_;
  int idleWorkCalls_ = 0;        ///< members of idleWork_ running now
  bool inIdleWait_ = false;      ///< the delivery thread is in (or entering) idleWork_->wait
  std::condition_variable idleWorkDone_;  ///< idleWorkCalls_ dropped to 0
};

}  // namespace vorn
