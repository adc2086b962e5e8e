// One pending HTTP answer. The connection that carried the request waits for
// it without holding a thread; the GUI thread fills it once, possibly much
// later and possibly after handing it from one served call to another (a
// ReturnMessage's request carries the final answer of the call it continues).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vorn::uihost {

class ReplyChannel {
 public:
  /// Takes the answer text to wherever it goes (the server's connection, a
  /// test's waiting thread). Called at most once, on the answering thread.
  using Deliver = std::function<void(std::string text)>;

  explicit ReplyChannel(Deliver deliver) : deliver_(std::move(deliver)) {}
  /// A channel dropped without an answer answers null, so that no request
  /// waits for ever on an answer that nobody will give.
  ~ReplyChannel();
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;

  /// Hands the answer text on. Only the first call counts; later ones are
  /// ignored. Any thread.
  void answer(std::string text);

 private:
  std::mutex mutex_;
  Deliver deliver_;  // empty once answered
};

using ReplyChannelPtr = std::shared_ptr<ReplyChannel>;

}  // namespace vorn::uihost
