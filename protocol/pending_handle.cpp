/*
 * Stands in for the handle of an object made inside a batch until the batch's answer supplies the
 * real one. An atomic state tells readers how far that has come, and settle and fail store their
 * data before publishing the state. The object is shared by counted references and deleted with
 * the last.
 */
#include "vorn/pending_handle.h"

#include "vorn/console.h"
#include "vorn/error.h"
#include "vorn/proxy.h"

namespace vorn {

namespace {

[[noreturn]] void abandon(const std::string& line) {
  printErr(line);
  throw OperationAbandoned(line);
}

}  // namespace

// Must run on the thread that gathers the batch, since that thread's id is recorded here.
PendingHandle::PendingHandle(Source& source, std::size_t position)
    : source_(&source), position_(position), gatherer_(std::this_thread::get_id()) {}

// Only the gathering thread may trigger the send; the state is then loaded again because sending
// can settle or fail this handle.
std::uint64_t PendingHandle::handle() {
  State state = state_.load(std::memory_order_acquire);
  if (state == State::Gathered && std::this_thread::get_id() == gatherer_) {
    source_->sendNow();
    state = state_.load(std::memory_order_acquire);
  }
  switch (state) {
    case State::Settled:
      return handle_;
    case State::Failed: {
      std::lock_guard<std::mutex> lock(mutex_);
      abandon(why_);
    }
    case State::Gathered:
    case State::Sent:
      break;
  }
  if (std::this_thread::get_id() != gatherer_) {
    abandon("an object made inside another thread's batch was used before that batch was sent");
  }
  abandon("an object made inside a batch was used while that batch was being sent");
}

std::ptrdiff_t PendingHandle::positionIn(const Source* source) const {
  if (source == nullptr || source != source_ || std::this_thread::get_id() != gatherer_ ||
      state_.load(std::memory_order_acquire) != State::Gathered) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(position_);
}

// handle_ is written before the release store, so a reader that loads Settled with acquire sees it
// without taking the mutex.
void PendingHandle::settle(std::uint64_t handle) {
  handle_ = handle;
  state_.store(State::Settled, std::memory_order_release);
}

void PendingHandle::fail(std::string why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    why_ = std::move(why);
  }
  state_.store(State::Failed, std::memory_order_release);
}

void PendingHandle::markSent() { state_.store(State::Sent, std::memory_order_release); }

std::uint64_t ObjectProxy::pendingHandle() const { return pending_->handle(); }

// Relaxed order is enough for an increment made by a holder of an existing reference.
void PendingHandleRef::retainHandle(PendingHandle* handle) {
  handle->references_.fetch_add(1, std::memory_order_relaxed);
}

void PendingHandleRef::releaseHandle(PendingHandle* handle) {
  // The last reference sees every other reference's writes before it deletes.
  if (handle->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete handle;
}

}  // namespace vorn
