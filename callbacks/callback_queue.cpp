#include "callbacks/callback_queue.h"

#include <string>
#include <system_error>
#include <utility>

namespace vorn {
namespace {

/// The queue whose delivery thread this is, if any.
thread_local const CallbackQueue* tDeliveringFor = nullptr;

}  // namespace

CallbackQueue::~CallbackQueue() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    if (idleWork_ && inIdleWait_) callIdleWork(lock, &IdleWork::interrupt);
  }
  if (delivery_.joinable()) delivery_.join();
}

bool CallbackQueue::onDeliveryThread() const { return tDeliveringFor == this; }

Status CallbackQueue::startDeliveryLocked() {
  if (delivery_.joinable()) return Status();
  try {
    delivery_ = std::thread([this] { deliver(); });
  } catch (const std::system_error& e) {
    return Status::unavailable(std::string("cannot start a thread: ") + e.what());
  }
  return Status();
}

void CallbackQueue::callIdleWork(std::unique_lock<std::mutex>& lock, std::function<void()> IdleWork::*member) {
  // detachIdleWork keeps the work alive until no call of it is left.
  IdleWork* work = idleWork_.get();
  ++idleWorkCalls_;
  lock.unlock();
  (work->*member)();
  lock.lock();
  if (--idleWorkCalls_ == 0) idleWorkDone_.notify_all();
}

Status CallbackQueue::push(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (Status started = startDeliveryLocked(); !started.ok()) return started;
  tasks_.push_back(std::move(task));
  // A delivery thread waiting for input rather than for tasks is told; its
  // own pushes (of the lines it reads) need no telling.
  if (idleWork_ && inIdleWait_ && !onDeliveryThread()) callIdleWork(lock, &IdleWork::interrupt);
  lock.unlock();
  changed_.notify_all();  // after the unlock, so that the woken thread need not wait for the lock
  return Status();
}

Status CallbackQueue::attachIdleWork(IdleWork work) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (idleWork_) return Status::refused("other idle work is attached");
  if (Status started = startDeliveryLocked(); !started.ok()) return started;
  idleWork_ = std::make_unique<IdleWork>(std::move(work));
  lock.unlock();
  changed_.notify_all();  // a delivery thread waiting for tasks takes the work up
  return Status();
}

void CallbackQueue::detachIdleWork() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::unique_ptr<IdleWork> work = std::move(idleWork_);
  if (!work) return;
  if (inIdleWait_) {
    ++idleWorkCalls_;
    lock.unlock();
    work->interrupt();
    lock.lock();
    --idleWorkCalls_;
  }
  idleWorkDone_.wait(lock, [this] { return idleWorkCalls_ == 0; });
}

void CallbackQueue::deliver() {
  tDeliveringFor = this;
  std::unique_lock<std::mutex> lock(mutex_);
  bool busy = false;
  for (;;) {
    if (!tasks_.empty()) {
      if (!busy) {
        busy = true;
        if (idleWork_) {
          callIdleWork(lock, &IdleWork::busy);
          continue;  // the lock was released: look again
        }
      }
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the next task starts
      lock.lock();
      continue;
    }
    busy = false;
    if (stopping_) return;  // with nothing left
    if (idleWork_) {
      inIdleWait_ = true;
      callIdleWork(lock, &IdleWork::wait);
      inIdleWait_ = false;
      continue;
    }
    changed_.wait(lock);
  }
}

void CallbackQueue::waitUntil(const std::function<bool()>& arrived) {
  const bool delivering = onDeliveryThread();
  std::unique_lock<std::mutex> lock(mutex_);
  // Later lines must be read while this task waits for them to run.
  if (delivering && idleWork_) callIdleWork(lock, &IdleWork::nestedWait);
  for (;;) {
    if (arrived()) return;
    if (delivering && !tasks_.empty()) {
      // A later event, handled inside the wait as a nested event loop would.
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

void CallbackQueue::wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

std::size_t CallbackQueue::queuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

}  // namespace vorn
