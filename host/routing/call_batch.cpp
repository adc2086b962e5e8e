#include "host/routing/call_batch.h"

#include <string>

#include "protocol/protocol_constants.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

using json = nlohmann::json;

namespace {

/// True for an object that holds the reference key, well formed or not.
bool isReference(const json& value) {
  return value.is_object() && value.contains(protocol::kAnswerReferenceKey);
}

/// The message index a well-formed reference names; throws for a malformed one.
std::size_t referencedIndex(const json& reference, std::size_t message) {
  const json& index = reference.at(protocol::kAnswerReferenceKey);
  if (reference.size() != 1 || !index.is_number_unsigned()) {
    throw CallRefused("message " + std::to_string(message) +
                      ": a reference must be {\"___answer\": n} with n a message's index");
  }
  return index.get<std::size_t>();
}

/// Checks every reference inside `value` (the value itself included).
void checkReferences(const json& value, std::size_t message) {
  if (isReference(value)) {
    const std::size_t index = referencedIndex(value, message);
    if (index >= message) {
      throw CallRefused("message " + std::to_string(message) + " refers to message " + std::to_string(index) +
                        ", which does not come before it");
    }
    return;
  }
  if (value.is_structured()) {
    for (const json& element : value) checkReferences(element, message);
  }
}

/// The answer a checked reference names; throws when that message failed.
const json& answerOf(const json& reference, const BatchAnswers& answers) {
  const std::size_t index = reference.at(protocol::kAnswerReferenceKey).get<std::size_t>();
  if (answers.failed.at(index)) {
    throw CallRefused("refers to message " + std::to_string(index) + ", which failed");
  }
  return answers.values.at(index);
}

void replaceReferences(json& value, const BatchAnswers& answers) {
  if (isReference(value)) {
    value = answerOf(value, answers);
    return;
  }
  if (value.is_structured()) {
    for (json& element : value) replaceReferences(element, answers);
  }
}

}  // namespace

void checkBatch(const json& body) {
  if (!body.is_array()) throw CallRefused("a batch must be an array of call messages");
  for (std::size_t i = 0; i < body.size(); ++i) {
    const json& message = body[i];
    if (message.is_array() && !message.empty() && message[0] == protocol::kReturnTag) {
      throw CallRefused("message " + std::to_string(i) + ": a return message cannot be part of a batch");
    }
    if (!message.is_array() || message.size() < 4) {
      throw CallRefused("message " + std::to_string(i) + ": the message is not a call message");
    }
    for (std::size_t element = 0; element < message.size(); ++element) {
      // The header's texts hold no reference; the receiver and the arguments may.
      if (element == 0 || element == 2 || element == 3) {
        if (isReference(message[element])) {
          throw CallRefused("message " + std::to_string(i) + ": a reference stands only for a receiver or an argument");
        }
        continue;
      }
      checkReferences(message[element], i);
    }
    // The shape of the header (the arguments have none), with a referring
    // receiver standing in as a valid handle.
    const json shape = json::array({message[0], isReference(message[1]) ? json(1) : message[1], message[2], message[3]});
    try {
      (void)parseCallMessage(shape);
    } catch (const CallRefused& refused) {
      throw CallRefused("message " + std::to_string(i) + ": " + refused.what());
    }
  }
}

json withAnswers(json message, const BatchAnswers& answers) {
  if (message.size() > 1 && isReference(message[1])) {
    const json& receiver = answerOf(message[1], answers);
    if (!receiver.is_object() || !receiver.contains(protocol::kPointerKey)) {
      throw CallRefused("the receiver refers to an answer that is not an object: " + receiver.dump());
    }
    message[1] = receiver.at(protocol::kPointerKey);
  }
  for (std::size_t element = 4; element < message.size(); ++element) {
    replaceReferences(message[element], answers);
  }
  return message;
}

}  // namespace vorn::uihost
