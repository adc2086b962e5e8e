/*
 * Sends a callback payload to the program in one of two ways: through the innermost served call's
 * channel, or as an asynchronous emission. In the nested case request() answers with the block and
 * waits in its own event loop until resumeInnermost() supplies a new channel and ends that loop.
 * Waiters resume last in, first out, matching the nesting of their loops on the stack.
 */
#include "host/callbacks/callback_delivery.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/routing/host_log.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

void CallbackDelivery::enter(ServedCall& call) { executing_.push_back(&call); }

void CallbackDelivery::leave(ServedCall& call) {
  auto it = std::find(executing_.rbegin(), executing_.rend(), &call);
  // base() points one element past the reverse iterator, so next() steps first to erase the match
  // itself.
  if (it != executing_.rend()) executing_.erase(std::next(it).base());
}

void CallbackDelivery::request(const std::string& payload) {
  ServedCall* current = executing_.empty() ? nullptr : executing_.back();
  // A call already waiting has spent its channel, so emissions during its nested loop take the
  // asynchronous path.
  if (current == nullptr || current->waitingForReturn || !current->channel) {
    if (trace_.enabled()) trace_.recordEvent("callback", {{"path", "async"}, {"payload", payload}});
    emitAsyncCallback(payload);
    return;
  }
  const std::string block = nlohmann::json::array({protocol::kBlockTag, payload}).dump();
  if (trace_.enabled()) trace_.recordEvent("callback", {{"path", "nested"}, {"payload", payload}});
  current->channel->answer(block);
  current->channel.reset();
  current->waitingForReturn = true;

  QEventLoop loop;
  waiters_.push_back({current, &loop});
  const int outcome = loop.exec();
  if (outcome != kResumed) {
    // The application is quitting (it exits every event loop): stop waiting.
    auto it = std::find_if(waiters_.begin(), waiters_.end(),
                           [&](const Waiter& w) { return w.loop == &loop; });
    // resumeInnermost() did not pop this entry, which points at the local loop about to be
    // destroyed.
    if (it != waiters_.end()) waiters_.erase(it);
  }
  current->waitingForReturn = false;
}

bool CallbackDelivery::resumeInnermost(ServedCall& returnCall) {
  if (waiters_.empty()) return false;
  Waiter waiter = waiters_.back();
  waiters_.pop_back();
  waiter.call->channel = std::move(returnCall.channel);
  returnCall.channel.reset();
  waiter.loop->exit(kResumed);
  return true;
}

}  // namespace vorn::uihost
