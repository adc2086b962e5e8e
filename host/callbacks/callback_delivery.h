// How a signal's emission reaches the program's callable.
//
// While the GUI thread executes a served call (a "Click", a "Trigger", any
// call that emits synchronously), the request is asked through that call's
// own pending answer: it gets the BlockRequest ["___block", payload], and the
// GUI thread runs a nested event loop, serving further calls, until a
// ReturnMessage arrives. The ReturnMessage's request then becomes the channel
// on which the interrupted call's final answer (or a further BlockRequest)
// goes. A ReturnMessage names no call, so it continues the innermost call
// waiting for one. An emission that no served call causes (the user clicked)
// goes out as an "async:" line on standard error; its answer is not awaited.
// GUI thread only.
#pragma once

#include <QEventLoop>
#include <functional>
#include <string>
#include <vector>

#include "host/routing/call_trace.h"
#include "host/server/reply_channel.h"

namespace vorn::uihost {

/// One call the GUI thread is serving. `channel` is where its answer goes;
/// it is empty once handed on (Exec keeps it until the dialog finishes).
struct ServedCall {
  ReplyChannelPtr channel;
  bool waitingForReturn = false;
  /// Set while a batch serves one of its messages: turns the channel an
  /// operation takes to answer later into one that completes the batch's
  /// answer, or throws CallRefused where a later answer cannot be given.
  std::function<ReplyChannelPtr(ReplyChannelPtr)> laterAnswer;

  /// Hands the channel over to an operation that answers later (Exec); the
  /// call then answers nothing itself.
  ReplyChannelPtr takeForLaterAnswer() {
    ReplyChannelPtr taken = laterAnswer ? laterAnswer(channel) : channel;
    channel.reset();
    return taken;
  }
};

class CallbackDelivery {
 public:
  explicit CallbackDelivery(CallTrace& trace) : trace_(trace) {}

  /// Marks `call` as executing (innermost); pair with leave().
  void enter(ServedCall& call);
  void leave(ServedCall& call);

  /// Asks the program to run the callable named by `payload` (the compact
  /// JSON text of a CallbackPayload). Nested path when a served call is
  /// executing: returns once its ReturnMessage has arrived, or when the
  /// application quits. Otherwise writes the "async:" line and returns at once.
  void request(const std::string& payload);

  /// Serves a ReturnMessage that arrived as `returnCall`: hands its channel
  /// to the innermost call waiting for a return and lets that call go on.
  /// False (and nothing changes) when no call waits.
  bool resumeInnermost(ServedCall& returnCall);

  /// Number of calls now waiting for a ReturnMessage.
  std::size_t waitingCount() const { return waiters_.size(); }

 private:
  struct Waiter {
    ServedCall* call;
    QEventLoop* loop;
  };
  static constexpr int kResumed = 1;

  CallTrace& trace_;
  std::vector<ServedCall*> executing_;
  std::vector<Waiter> waiters_;
};

}  // namespace vorn::uihost
