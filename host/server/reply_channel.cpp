/*
 * Passes on the first answer, or null at destruction.
 */
#include "host/server/reply_channel.h"

namespace vorn::uihost {

ReplyChannel::~ReplyChannel() { answer("null"); }

void ReplyChannel::answer(std::string text) {
  Deliver deliver;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deliver = std::move(deliver_);
    deliver_ = nullptr;
  }
  // Runs outside the lock, so the callback may reenter answer().
  if (deliver) deliver(std::move(text));
}

}  // namespace vorn::uihost
