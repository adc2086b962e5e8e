/*
 * Sends one message to the host and loops while the host answers with block requests. Each such
 * request is run as a callback on the calling thread, and its result goes back as a ___return
 * message whose answer is examined the same way. The first answer that is no block request is
 * decoded and returned.
 */
#include "remote/call_host.h"

#include <optional>
#include <utility>

#include "remote/json_reader.h"
#include "remote/json_writer.h"
#include "remote/post_to_host.h"
#include "remote/run_callback.h"
#include "remote/wire.h"

namespace vorn {
namespace {

constexpr std::string_view kCallEndpoint = "syncCallIntoLocal";

// The payload text of a BlockRequest: exactly ["___block", <text>]. Any other
// answer, ["___block", <not a text>] included, is a result.
const std::string* blockRequestPayload(const Value& answer) {
  const Array* elements = answer.as<Array>();
  if (elements == nullptr || elements->size() != 2) return nullptr;
  const std::string* tag = (*elements)[0].as<std::string>();
  if (tag == nullptr || *tag != "___block") return nullptr;
  return (*elements)[1].as<std::string>();
}

}  // namespace

Value callHost(Array message, const CallbackRunner& runner) {
  Value current(std::move(message));
  for (;;) {
    toWire(current);
    const std::string text = writeJson(current).value_or(std::string());
    const std::string answerText = postToHost(kCallEndpoint, text);
    std::optional<Value> answer = readJson(answerText);
    // An answer that readJson cannot read ends the exchange with a default Value instead of an
    // exception, so callers must check the kind they get.
    if (!answer) return Value();
    if (const std::string* payload = blockRequestPayload(*answer)) {
      // An empty runner falls back to runCallback.
      std::string result = runner ? runner(*payload) : runCallback(*payload);
      current = Value(Array{Value("___return"), Value(std::move(result))});
      continue;
    }
    Value result = std::move(*answer);
    fromWire(result);
    return result;
  }
}

Value callHost(Array message) {
  static const CallbackRunner dispatcher = runCallback;
  return callHost(std::move(message), dispatcher);
}

}  // namespace vorn
