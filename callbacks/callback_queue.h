// The CallbackQueue: callback lines run one at a time, in the order the host
// wrote them, on one delivery thread, as Qt runs its slots on its GUI thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "vorn/status.h"

namespace vorn {

/// Tasks queue in the order they are pushed and run one after the other on
/// the queue's delivery thread, which starts with the first push and lives
/// as long as the queue. While a task waits in a call during which the host
/// runs an event loop (waitUntil on the delivery thread: a dialog's Exec),
/// the delivery thread runs the tasks queued behind it meanwhile, nested in
/// that wait, as Qt's nested event loop runs later events inside the slot
/// that waits; so the dialog's own buttons' handlers run while its Exec
/// waits, and nothing ever waits behind a handler that waits for them.
/// Thread-safe.
class CallbackQueue {
 public:
  CallbackQueue() = default;
  /// Waits for the tasks queued and running to finish, then ends the
  /// delivery thread. A queue whose tasks may block for ever (the process's
  /// own) is never destroyed.
  ~CallbackQueue();
  CallbackQueue(const CallbackQueue&) = delete;
  CallbackQueue& operator=(const CallbackQueue&) = delete;

  /// Queues `task` behind every task pushed before. Fails
  /// (Code::Unavailable, "cannot start a thread: <reason>"), queuing
  /// nothing, when the delivery thread cannot be started. Any thread.
  Status push(std::function<void()> task);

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

  mutable std::mutex mutex_;
  std::condition_variable changed_;  ///< a task queued, a wake(), or stopping
  std::deque<std::function<void()>> tasks_;
  std::thread delivery_;   ///< started by the first push
  bool stopping_ = false;
};

}  // namespace vorn
