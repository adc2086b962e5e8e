/*
 * Keeps the first answer under a mutex, so a wait() begun before or after answer() gets the same
 * text.
 */
#include "uihost/reply_channel.h"

namespace vorn::uihost {

void ReplyChannel::answer(std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (text_) return;
    text_ = std::move(text);
  }
  answered_.notify_all();
}

std::string ReplyChannel::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  answered_.wait(lock, [this] { return text_.has_value(); });
  return *text_;
}

}  // namespace vorn::uihost
