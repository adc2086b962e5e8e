// Serves call messages on the GUI thread: decodes the body, finds the
// receiver, runs its member from the one dispatch (generated_dispatch.h),
// and answers on the call's channel. A call that cannot be served (malformed body, unknown
// class, handle or method, wrong argument count or kinds, a restricted
// class) is answered null and reported as one line on standard error.
// GUI thread only; the server, served on the same thread, calls serve().
#pragma once

#include <string>

#include "host/routing/call_trace.h"
#include "host/callbacks/callback_delivery.h"
#include "host/operations/host_connections.h"
#include "host/operations/dialog_runs.h"
#include "host/operations/oversized_window_gate.h"
#include "host/operations/shown_documents.h"
#include "host/routing/deferred_delete_gate.h"
#include "host/routing/object_table.h"
#include "host/server/reply_channel.h"
#include "host/callbacks/signal_connections.h"

namespace vorn::uihost {

class CallRouter {
 public:
  explicit CallRouter(CallTrace trace);

  /// Serves one request body from /syncCallIntoLocal. The answer goes to
  /// `channel`: now, later (Exec), as a BlockRequest followed by the final
  /// answer on a ReturnMessage's channel, or, for a ReturnMessage, not at
  /// all (its channel carries the answer of the call it continues).
  void serve(const std::string& body, ReplyChannelPtr channel);

  /// Serves one request body from /syncBatchIntoLocal (call_batch.h): checks
  /// the whole batch, performs its messages in order and answers `channel`
  /// with the JSON array of their answers. A batch that fails the check is
  /// answered null with one line and nothing of it is performed. A message
  /// that makes the host ask for a callable does so on the batch's channel,
  /// as a single call would (BlockRequest, then the ReturnMessage's channel
  /// carries on), and the batch then goes on. Only its last message may
  /// answer later (Exec): the batch's answer then waits for it.
  void serveBatch(const std::string& body, ReplyChannelPtr channel);

  /// Calls served inside the nested event loops of calls that wait for a
  /// ReturnMessage: a call beyond this depth is refused rather than served,
  /// so that a handler whose calls emit the signal it handles ends instead
  /// of nesting the GUI thread's stack until it overflows.
  static constexpr int kMaxNestedCalls = 64;

 private:
  /// The body decoded, after the nesting check. Throws CallRefused.
  static nlohmann::json decodeBody(const std::string& body, bool& bodyIsJson);
  /// Runs one message of a served call; refusals carry the call's label.
  nlohmann::json runLabelled(const struct CallMessage& message, ServedCall& call, bool& deferred);
  nlohmann::json runCall(const struct CallMessage& message, ServedCall& call, bool& deferred);

  CallTrace trace_;
  ObjectTable table_;
  DeferredDeleteGate deferredDeletes_{table_};
  OversizedWindowGate oversizedWindows_;
  ShownDocumentRelease shownDocuments_;
  CallbackDelivery delivery_;
  SignalConnections signalConnections_;
  HostConnections hostConnections_;
  DialogRuns dialogs_;
  int servingDepth_ = 0;  ///< serve calls under way: more than one inside nested event loops
  /// Counts serve calls under way; the outermost first lets go of released entries.
  struct ServingScope {
    explicit ServingScope(CallRouter& router);
    ~ServingScope();
    CallRouter& router;
  };
};

}  // namespace vorn::uihost
