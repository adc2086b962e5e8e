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
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (delivery_.joinable()) delivery_.join();
}

bool CallbackQueue::onDeliveryThread() const { return tDeliveringFor == this; }

Status CallbackQueue::push(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!delivery_.joinable()) {
    try {
      delivery_ = std::thread([this] { deliver(); });
    } catch (const std::system_error& e) {
      return Status::unavailable(std::string("cannot start a thread: ") + e.what());
    }
  }
  tasks_.push_back(std::move(task));
  changed_.notify_all();
  return Status();
}

void CallbackQueue::deliver() {
  tDeliveringFor = this;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
    if (tasks_.empty()) return;  // stopping, with nothing left
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // its captures go before the next task starts
    lock.lock();
  }
}

void CallbackQueue::waitUntil(const std::function<bool()>& arrived) {
  const bool delivering = onDeliveryThread();
  std::unique_lock<std::mutex> lock(mutex_);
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
