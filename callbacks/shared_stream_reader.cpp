/*
 * Passes the turn to read one descriptor between two threads, so that buffer_ and splitter_ are
 * used without a lock of their own. The delivery side enters through the callbacks of idleWork(),
 * the reader side loops in runReaderSide(), and both come to readOnce() when the turn is theirs.
 * State changes under mutex_ first; the wake-up follows, through an eventfd for a thread in poll
 * and through changed_ for one that sleeps on the condition. Whichever side meets the end stores
 * it in end_, and after that neither reads again.
 */
#include "callbacks/shared_stream_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vorn {
namespace {

constexpr std::size_t kReadChunk = 65536;

// An eventfd adds up its writes, so several signals before one consume() merge into a single
// wake-up.
void signal(int eventFd) {
  const std::uint64_t one = 1;
  while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// Empties an eventfd or a timerfd (both non-blocking).
void consume(int fd) {
  // One read resets the counter to zero. With nothing pending it fails with EAGAIN, which ends the
  // loop instead of blocking.
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// Waits until one of the two is readable (or hung up); gives which.
struct Ready {
  bool first = false;
  bool second = false;
};

Ready pollBoth(int first, int second) {
  pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return Ready{true, true};  // let the reads say what is wrong
  }
  // Any event counts, not just POLLIN: a hang-up or an error without data must also lead to the
  // read that reports it.
  return Ready{fds[0].revents != 0, fds[1].revents != 0};
}

}  // namespace

SharedStreamReader::SharedStreamReader(int fd, LineSink handle)
    : fd_(fd), handle_(std::move(handle)), buffer_(std::make_unique<char[]>(kReadChunk)) {
  readerWake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  deliveryWake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

SharedStreamReader::~SharedStreamReader() {
  for (int fd : {readerWake_, deliveryWake_, timer_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool SharedStreamReader::valid() const { return readerWake_ >= 0 && deliveryWake_ >= 0 && timer_ >= 0; }

IdleWork SharedStreamReader::idleWork() {
  return IdleWork{[this] { deliveryWait(); }, [this] { interrupt(); }, [this] { deliveryBusy(); },
                  [this] { deliveryNestedWait(); }};
}

void SharedStreamReader::setTimer(std::chrono::milliseconds after) {
  itimerspec when{};
  // tv_nsec must stay below one second, hence the split: 5 ms becomes 0 s and 5000000 ns. The
  // interval stays zero, so the timer fires once.
  when.it_value.tv_sec = static_cast<time_t>(after.count() / 1000);
  when.it_value.tv_nsec = static_cast<long>(after.count() % 1000) * 1000000L;
  ::timerfd_settime(timer_, 0, &when, nullptr);  // zero disarms it, and drops an expiry not yet read
}

// An empty result means that the stream goes on; any Status, even an ok one, means that it is
// over. Called without mutex_, because the line handler runs inside it.
std::optional<Status> SharedStreamReader::readOnce() {
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get(), kReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Status::ioError(std::system_category().message(errno));
  if (n == 0) return splitter_.finish(handle_);
  if (Status fed = splitter_.feed(std::string_view(buffer_.get(), static_cast<std::size_t>(n)), handle_);
      !fed.ok()) {
    return fed;
  }
  return std::nullopt;
}

void SharedStreamReader::endStream(Status end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end_ = std::move(end);
  }
  changed_.notify_all();
  signal(readerWake_);  // the reader thread gives the end to its caller
}

void SharedStreamReader::deliveryWait() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Coming back here ends a busy spell. Disarming the timer keeps the reader thread asleep when
    // the spell was short.
    if (deliveryIsBusy_) {
      deliveryIsBusy_ = false;
      setTimer(std::chrono::milliseconds(0));
    }
    bool asked = false;
    for (;;) {
      // Looked at before anything else, so an interrupt that came before this wait began still
      // ends it.
      if (interrupted_) {
        interrupted_ = false;
        return;
      }
      if (!end_ && turn_ == Turn::Delivery) break;
      // The reader thread has the stream: ask for it back. (After the end
      // there is nothing to read: wait to be taken away.)
      if (!end_ && !asked) {
        // The reader thread may be in poll on a quiet stream, where it would not see the flag
        // without the signal.
        handBackAsked_ = true;
        asked = true;
        signal(readerWake_);
      }
      changed_.wait(lock);
    }
    // Set before the lock is released: from here on interrupt() also writes deliveryWake_, which
    // ends the poll even if it has not started yet.
    deliveryPolling_ = true;
  }
  const Ready ready = pollBoth(fd_, deliveryWake_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deliveryPolling_ = false;
    // This wait returns after at most one read, which answers an interrupt that came during the
    // poll; left set, it would cut the next wait short.
    interrupted_ = false;
  }
  if (ready.second) consume(deliveryWake_);
  if (!ready.first) return;
  if (std::optional<Status> end = readOnce()) endStream(std::move(*end));
}

// Starts the clock for a take-over. If a task runs for 8 ms, the timer fires after 5 ms and the
// reader thread takes the turn; at 8 ms deliveryWait() asks for it back.
void SharedStreamReader::deliveryBusy() {
  std::lock_guard<std::mutex> lock(mutex_);
  deliveryIsBusy_ = true;
  if (!end_ && turn_ == Turn::Delivery) setTimer(kReaderTakeOver);
}

void SharedStreamReader::deliveryNestedWait() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end_ || turn_ == Turn::Reader) return;
    turn_ = Turn::Reader;
    handBackAsked_ = false;
  }
  signal(readerWake_);
}

void SharedStreamReader::interrupt() {
  bool polling;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    polling = deliveryPolling_;
  }
  changed_.notify_all();
  // Written only for a thread that polls; otherwise the count would stay and make a later poll
  // return for nothing.
  if (polling) signal(deliveryWake_);
}

Status SharedStreamReader::runReaderSide(bool shared) {
  if (!shared) {
    std::lock_guard<std::mutex> lock(mutex_);
    turn_ = Turn::Reader;
  }
  for (;;) {
    Turn turn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (end_) return *end_;  // the delivery thread saw the end
      turn = turn_;
    }
    if (turn == Turn::Delivery) {
      // Sleeps until the delivery thread has been busy too long, or tells.
      const Ready ready = pollBoth(timer_, readerWake_);
      if (ready.second) consume(readerWake_);
      if (ready.first) {
        consume(timer_);
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked again under the lock, since the delivery thread may have become idle after the
        // timer fired; it then keeps the stream.
        if (deliveryIsBusy_ && turn_ == Turn::Delivery && !end_) {
          turn_ = Turn::Reader;
          handBackAsked_ = false;
        }
      }
      continue;
    }
    const Ready ready = pollBoth(fd_, readerWake_);
    if (ready.second) consume(readerWake_);
    if (ready.first) {
      if (std::optional<Status> end = readOnce()) {
        endStream(*end);
        return *end;
      }
    }
    bool handedBack = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The turn goes back only between two reads, when splitter_ is not in use. A delivery thread
      // that is busy again does not get it.
      if (handBackAsked_ && !deliveryIsBusy_) {
        turn_ = Turn::Delivery;
        handBackAsked_ = false;
        handedBack = true;
      }
    }
    if (handedBack) changed_.notify_all();
  }
}

}  // namespace vorn
