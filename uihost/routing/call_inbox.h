// Hands request bodies from the server threads to the GUI thread.
//
// Server threads push under a mutex and wake the GUI thread through an
// eventfd that a QSocketNotifier watches; no Qt object crosses threads, so
// every hand-over is ordered by the mutex (and visible as such to
// ThreadSanitizer). Nested event loops drain the inbox too, which is what
// lets a call that waits (for a ReturnMessage) be overtaken by new calls.
#pragma once

#include <QSocketNotifier>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "uihost/server/reply_channel.h"

namespace vorn::uihost {

/// Which endpoint a body came on: one call message, or a batch of them.
enum class RequestForm { Call, Batch };

class CallInbox {
 public:
  /// Runs on the GUI thread for each body, in arrival order.
  using Serve = std::function<void(const std::string& body, ReplyChannelPtr channel, RequestForm form)>;

  /// Make on the GUI thread, after the QApplication.
  explicit CallInbox(Serve serve);
  ~CallInbox();
  CallInbox(const CallInbox&) = delete;
  CallInbox& operator=(const CallInbox&) = delete;

  /// False when the eventfd could not be made (nothing would be served).
  bool valid() const { return wakeFd_ >= 0; }

  /// Queues one body and wakes the GUI thread. Any thread.
  void push(std::string body, ReplyChannelPtr channel, RequestForm form = RequestForm::Call);

 private:
  void drain();

  struct Pending {
    std::string body;
    ReplyChannelPtr channel;
    RequestForm form = RequestForm::Call;
  };
  Serve serve_;
  int wakeFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::mutex mutex_;
  std::deque<Pending> pending_;
};

}  // namespace vorn::uihost
