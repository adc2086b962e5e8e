// What a thread gathers inside vorn::Batch scopes (vorn/batch.h): the call
// messages as JSON text, and for each constructor the pending handle that its
// answer settles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/pending_handle.h"
#include "vorn/proxy.h"
#include "vorn/value.h"

namespace vorn {

class CallBatch final : public PendingHandle::Source {
 public:
  /// Gathered messages are sent before the next one once they reach this
  /// size, well below the host's 16 MiB body cap.
  static constexpr std::size_t kSendAtBytes = 8u * 1024 * 1024;

  CallBatch() = default;
  CallBatch(const CallBatch&) = delete;
  CallBatch& operator=(const CallBatch&) = delete;

  /// The calling thread's batch that gathers now: nullptr outside a Batch
  /// scope and while that batch is being sent.
  static CallBatch* gathering();
  /// Makes `batch` the calling thread's gathering batch; gives the one before.
  static CallBatch* setGathering(CallBatch* batch);

  /// Gathers a message whose answer nobody reads.
  void gather(Array message);
  /// Gathers a constructor's message: a proxy of `kind` whose handle comes
  /// with the answer, which must be an object of exactly that kind.
  ObjectProxy gatherConstructor(Array message, std::string_view operation, const ProxyKind& kind);
  /// Sends everything gathered with `message` last, and gives the decoded
  /// answer of `message` (nothing when the batch got no array of answers).
  Value sendWith(Array message);

  /// Sends everything gathered (nothing when there is none).
  void sendNow() override;
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    PendingHandleRef made;            ///< a constructor's handle, else null
    std::string operation;            ///< for the line when it was not made
    const ProxyKind* kind = nullptr;  ///< what the constructor must answer
  };
  /// Appends one converted message; false when it cannot be written (NaN).
  bool append(Array& message);
  /// Sends body_ and settles every entry; gives the decoded answer.
  /// `runsLoop`: the last message is one during which the host runs an event loop.
  Value send(bool runsLoop = false);

  std::string body_;             // the gathered messages' JSON, comma-separated
  std::vector<Entry> entries_;   // one per gathered message
};

/// Puts the receiver (element 1) of a method message in its wire form: the
/// reference to its constructor's message while that is gathered in `batch`,
/// else its handle (ObjectProxy::handle, which may send a batch or throw).
void settleReceiver(Array& message, const PendingHandle::Source* batch);

}  // namespace vorn
