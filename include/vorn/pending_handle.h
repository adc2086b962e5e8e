// The handle of an object whose constructor waits in a batch (vorn/batch.h):
// the host gives it with the batch's answer. Proxies made in a batch share
// one PendingHandle; reading their handle before the batch has been sent
// sends it first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "vorn/proxy.h"

namespace vorn {

class PendingHandle {
 public:
  /// What a pending handle waits for: the batch that carries its
  /// constructor. Used only on the thread that gathers it.
  class Source {
   public:
    /// Sends everything gathered; settles or fails every handle it holds.
    virtual void sendNow() = 0;

   protected:
    ~Source() = default;
  };

  /// A handle that message `position` of `source` will answer, gathered on
  /// the calling thread.
  PendingHandle(Source& source, std::size_t position);

  /// The handle. Still pending on the gathering thread: sends the batch
  /// first. Failed (the host refused the constructor, or answered the batch
  /// with something else), pending on another thread, or pending while its
  /// batch is under way (a handler run during that batch's send): prints why
  /// on standard error and throws OperationAbandoned.
  std::uint64_t handle();

  /// Message `position` of `source` when the handle is still pending on the
  /// calling thread in that very batch; otherwise -1 (then use handle()).
  std::ptrdiff_t positionIn(const Source* source) const;
  /// True once the batch's answer has given the handle: handle() then gives
  /// it at once, on any thread, and prints nothing.
  bool settled() const { return state_.load(std::memory_order_acquire) == State::Settled; }

  /// Called by the batch once its answer has come, on the gathering thread.
  void settle(std::uint64_t handle);
  /// As settle, when the constructor did not make the object: `why` is the
  /// line printed when the handle is read.
  void fail(std::string why);
  /// Called by the batch when it goes out: reads on the gathering thread
  /// cannot send it any more, they must wait for its answer.
  void markSent();

 private:
  friend class PendingHandleRef;

  enum class State { Gathered, Sent, Settled, Failed };
  std::atomic<std::size_t> references_{1};  // PendingHandleRefs to it
  std::atomic<State> state_{State::Gathered};
  std::uint64_t handle_ = 0;        // once Settled
  Source* source_;                  // while Gathered
  const std::size_t position_;      // in source_
  const std::thread::id gatherer_;  // the thread that gathers source_
  std::mutex mutex_;                // guards why_
  std::string why_;                 // once Failed
};

template <class... Args>
PendingHandleRef PendingHandleRef::make(Args&&... args) {
  return PendingHandleRef(new PendingHandle(std::forward<Args>(args)...));
}

}  // namespace vorn
