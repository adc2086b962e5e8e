// The shares of a value object's wrappers and the release that the last one
// sends (vorn/qt/remote_object.h).
#include "toolkit/value_release.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "toolkit/call_batch.h"
#include "toolkit/toolkit_call.h"
#include "vorn/pending_handle.h"
#include "vorn/qt/remote_object.h"

namespace vorn {

struct HostValueRecord {
  explicit HostValueRecord(const ObjectProxy& made) : object(made) {}
  std::atomic<std::size_t> shares{1};
  std::atomic<bool> kept{false};  // kept in the host, or destroyed already
  const ObjectProxy object;
};

namespace {

std::atomic<bool> releasesStopped{false};

/// Stops the releases while the program's statics are destroyed: the
/// transport that a release would use may be gone already. Made with the
/// first share, so after the transport that made its object, and destroyed
/// before it.
struct ReleasesEndWithTheProgram {
  ~ReleasesEndWithTheProgram() { stopValueReleases(); }
};

void endReleasesWithTheProgram() { static const ReleasesEndWithTheProgram gate; }

/// "Destroy<Class>" for the class the object was made as: Destroy is no
/// inherited member, each class has its own.
std::string releaseMethod(std::string_view wireClass) {
  const std::size_t dot = wireClass.rfind('.');
  return "Destroy" + std::string(dot == std::string_view::npos ? wireClass : wireClass.substr(dot + 1));
}

/// Sends the release of `object`, or drops it where nothing can release it:
/// the host has ended, or the object's constructor was refused (or is still
/// on its way in another thread's batch). Never throws, prints nothing of
/// its own.
void release(const ObjectProxy& object) noexcept {
  if (releasesStopped.load(std::memory_order_acquire)) return;
  try {
    CallBatch* batch = CallBatch::gathering();
    if (const PendingHandleRef& pending = object.pending();
        pending && !pending->settled() && pending->positionIn(batch) < 0) {
      return;
    }
    Array message = methodCall(object, releaseMethod(object.className()), {});
    // In a batch, after the gathered calls that may use the object.
    sendToHost(std::move(message));
  } catch (const std::exception&) {
    // An abandoned exchange has said why; a release has no one to tell.
  }
}

}  // namespace

void stopValueReleases() { releasesStopped.store(true, std::memory_order_release); }

void resumeValueReleases() { releasesStopped.store(false, std::memory_order_release); }

HostValueShare HostValueShare::of(const ObjectProxy& object) {
  endReleasesWithTheProgram();
  HostValueShare share;
  if (!object.isNull()) share.record_ = new HostValueRecord(object);
  return share;
}

void HostValueShare::keep() const {
  if (record_ != nullptr) record_->kept.store(true, std::memory_order_release);
}

void HostValueShare::retainRecord(HostValueRecord* record) {
  record->shares.fetch_add(1, std::memory_order_relaxed);
}

void HostValueShare::dropRecord(HostValueRecord* record) {
  if (record->shares.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (!record->kept.load(std::memory_order_acquire)) release(record->object);
  delete record;
}

void shareInProgram(RemoteObject& wrapper) { wrapper.share_ = HostValueShare::of(wrapper.object_); }

const ObjectProxy& RemoteObject::keepInHost() const {
  share_.keep();
  return object_;
}

void RemoteObject::remoteDestroy(std::string_view method) const {
  remoteSend(method, {});
  share_.keep();  // released now: the last copy sends nothing more
}

}  // namespace vorn
