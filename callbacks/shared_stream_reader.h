// Reading one stream's lines on two threads in turn: the queue's delivery
// thread whenever it is idle, so that a callback line that comes then runs
// on the thread that read it, with no hand-off and no second wake-up; and
// the stream's own reader thread while the delivery thread is busy, so that
// the stream keeps flowing (the host never blocks on a full pipe, its log
// lines are echoed, its end is seen) whatever a handler does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/line_reader.h"
#include "callbacks/callback_queue.h"
#include "vorn/status.h"

namespace vorn {

/// How long the delivery thread may be busy before the reader thread takes
/// the stream over. Long enough that a handler's usual calls finish first
/// (so that the reader thread is not woken for them), short enough that the
/// stream never stalls for long.
inline constexpr std::chrono::milliseconds kReaderTakeOver{5};

/// One stream, its lines handed to `handle` in order, each on the thread
/// that read it. The reader thread runs runReaderSide; the delivery thread
/// runs the members of idleWork() (CallbackQueue::attachIdleWork). Exactly
/// one of them reads at a time: the delivery thread while it is idle; the
/// reader thread once the delivery thread has been busy for kReaderTakeOver,
/// or at once when a task waits in waitUntil, until the delivery thread is
/// idle again. Neither thread is woken while the stream is quiet.
class SharedStreamReader {
 public:
  SharedStreamReader(int fd, LineSink handle);
  /// Closes its own descriptors (not `fd`). The delivery thread must be done
  /// with it (CallbackQueue::detachIdleWork).
  ~SharedStreamReader();
  SharedStreamReader(const SharedStreamReader&) = delete;
  SharedStreamReader& operator=(const SharedStreamReader&) = delete;

  /// False when its wake-up descriptors could not be made: then only
  /// runReaderSide reads.
  bool valid() const;

  /// The delivery thread's part, to attach to its queue before
  /// runReaderSide(true). The stream starts as the delivery thread's.
  IdleWork idleWork();

  /// The reader thread's part: reads whenever it is its turn, until the
  /// stream ends (on either thread), and gives how it ended, as readLines
  /// does (base/line_reader.h). Unless `shared` (idleWork() is attached),
  /// it reads all of it.
  Status runReaderSide(bool shared);

 private:
  enum class Turn { Delivery, Reader };

  void deliveryWait();
  void deliveryBusy();
  void deliveryNestedWait();
  void interrupt();
  /// One read(2) and the lines it completes, by whoever has the turn; gives
  /// the stream's end when it ended.
  std::optional<Status> readOnce();
  void endStream(Status end);
  void setTimer(std::chrono::milliseconds after);

  int fd_;
  LineSink handle_;
  LineSplitter splitter_;                ///< used only by whoever has the turn
  std::unique_ptr<char[]> buffer_;       ///< likewise
  int readerWake_ = -1;    ///< eventfd: the reader thread looks at the turn again
  int deliveryWake_ = -1;  ///< eventfd: the delivery thread's poll returns
  int timer_ = -1;         ///< timerfd: the delivery thread has been busy for kReaderTakeOver

  std::mutex mutex_;
  std::condition_variable changed_;  ///< the turn changed, the stream ended, or an interrupt
  Turn turn_ = Turn::Delivery;
  bool deliveryIsBusy_ = false;
  bool deliveryPolling_ = false;
  bool interrupted_ = false;
  bool handBackAsked_ = false;
  std::optional<Status> end_;
};

}  // namespace vorn
