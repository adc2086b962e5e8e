// One pending HTTP answer. The request's server thread waits on it; the GUI
// thread fills it once, possibly much later and possibly after handing it
// from one served call to another (a ReturnMessage's request carries the
// final answer of the call it continues).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorn::uihost {

class ReplyChannel {
 public:
  /// Sets the answer text and wakes the waiting thread. Only the first call
  /// counts; later ones are ignored. Any thread.
  void answer(std::string text);
  /// Blocks until answer() has been called and gives its text. Server thread.
  std::string wait();

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<std::string> text_;
};

using ReplyChannelPtr = std::shared_ptr<ReplyChannel>;

}  // namespace vorn::uihost
