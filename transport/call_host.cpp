/*
 * Carries one call to the host and back: the message is put in wire form, written as JSON and
 * posted, and the answer is read and converted back. An answer may instead ask for a callback, so
 * exchange keeps posting return messages until a real result comes. Single calls and batches share
 * that loop and differ only in the first endpoint.
 */
#include "transport/call_host.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "protocol/protocol_constants.h"
#include "protocol/wire.h"

namespace vorn {
namespace {

// The payload text of a BlockRequest: exactly ["___block", <text>]. Any other
// answer, ["___block", <not a text>] included, is a result.
const std::string* blockRequestPayload(const Value& answer) {
  const Array* elements = answer.as<Array>();
  if (elements == nullptr || elements->size() != 2) return nullptr;
  const std::string* tag = (*elements)[0].as<std::string>();
  if (tag == nullptr || *tag != protocol::kBlockTag) return nullptr;
  // Null when the second element is no text, so ["___block", 5] ends up as a result.
  return (*elements)[1].as<std::string>();
}

// One exchange; with `loopWait`, made on a thread of its own while this
// thread waits through it.
std::string post(HostLink& link, std::string_view endpoint, const std::string& text, const LoopWait* loopWait) {
  if (loopWait == nullptr) return link.post(endpoint, text);
  std::string answer;
  std::atomic<bool> done{false};
  std::thread poster;
  try {
    poster = std::thread([&] {
      answer = link.post(endpoint, text);
      done.store(true, std::memory_order_release);
      // Woken only after `done` is set, so a waiter that checks again finds it true.
      loopWait->wake();
    });
  } catch (const std::system_error&) {
    // No thread was started, so nothing has been posted yet and the text goes out once.
    return link.post(endpoint, text);
  }
  loopWait->wait([&done] { return done.load(std::memory_order_acquire); });
  // The join also keeps the locals that the lambda refers to alive until the thread has finished
  // with them.
  poster.join();
  return answer;
}

// Posts `text` to `endpoint`, then serves BlockRequests until the answer.
Value exchange(HostLink& link, std::string_view endpoint, const std::string& text, const CallbackRunner& runner,
               const LoopWait* loopWait) {
  std::string answerText = post(link, endpoint, text, loopWait);
  for (;;) {
    std::optional<Value> answer = readJson(answerText);
    if (!answer) return Value();
    if (const std::string* payload = blockRequestPayload(*answer)) {
      // `payload` points into `answer`, which lives until this pass ends.
      std::string result = runner ? runner(*payload) : std::string();
      Value message(Array{Value(std::string(protocol::kReturnTag)), Value(std::move(result))});
      answerText = post(link, protocol::kCallEndpoint, writeJson(message).value_or(std::string()), loopWait);
      continue;
    }
    Value result = std::move(*answer);
    fromWire(result);
    return result;
  }
}

}  // namespace

Value callHost(HostLink& link, Array message, const CallbackRunner& runner, const LoopWait* loopWait) {
  Value current(std::move(message));
  toWire(current);
  return exchange(link, protocol::kCallEndpoint, writeJson(current).value_or(std::string()), runner, loopWait);
}

Value callHostBatch(HostLink& link, std::string batchText, const CallbackRunner& runner, const LoopWait* loopWait) {
  return exchange(link, protocol::kBatchEndpoint, batchText, runner, loopWait);
}

}  // namespace vorn
