#include "transport/call_host.h"

#include <optional>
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
  return (*elements)[1].as<std::string>();
}

// Posts `text` to `endpoint`, then serves BlockRequests until the answer.
Value exchange(HostLink& link, std::string_view endpoint, const std::string& text, const CallbackRunner& runner) {
  std::string answerText = link.post(endpoint, text);
  for (;;) {
    std::optional<Value> answer = readJson(answerText);
    if (!answer) return Value();
    if (const std::string* payload = blockRequestPayload(*answer)) {
      std::string result = runner ? runner(*payload) : std::string();
      Value message(Array{Value(std::string(protocol::kReturnTag)), Value(std::move(result))});
      answerText = link.post(protocol::kCallEndpoint, writeJson(message).value_or(std::string()));
      continue;
    }
    Value result = std::move(*answer);
    fromWire(result);
    return result;
  }
}

}  // namespace

Value callHost(HostLink& link, Array message, const CallbackRunner& runner) {
  Value current(std::move(message));
  toWire(current);
  return exchange(link, protocol::kCallEndpoint, writeJson(current).value_or(std::string()), runner);
}

Value callHostBatch(HostLink& link, std::string batchText, const CallbackRunner& runner) {
  return exchange(link, protocol::kBatchEndpoint, batchText, runner);
}

}  // namespace vorn
