/*
 * Builds call messages, sends them and checks simple answers. staticCall and methodCall lay out
 * four header elements followed by the arguments. callHost waits for the answer, while sendToHost
 * hands the message to the thread's gathering batch if there is one. The expect functions convert
 * an answer or pass it to abandonForAnswer, which prints a line and throws.
 */
#include "toolkit/toolkit_call.h"

#include <utility>

#include "vorn/console.h"
#include "callbacks/callback_queue.h"
#include "callbacks/error_stream_reader.h"
#include "callbacks/run_callback.h"
#include "protocol/json_writer.h"
#include "toolkit/call_batch.h"
#include "toolkit/toolkit_link.h"

namespace vorn {
namespace {

// Keeps the diagnostic one readable line even for a huge answer.
constexpr std::size_t kShownAnswerLimit = 200;

}  // namespace

std::string describeAnswer(const Value& answer) {
  // A copy, because toWire works on the value in place and the caller's answer is const.
  Value shown = answer;
  toWire(shown);
  std::string text = writeJson(shown).value_or("a number that JSON cannot hold");
  if (text.size() > kShownAnswerLimit) {
    // An answer of 250 bytes is shown as its first 200 plus three dots, 203 in all.
    text.resize(kShownAnswerLimit);
    text += "...";
  }
  return text;
}

namespace {

Array withArguments(Array header, Array arguments) {
  header.reserve(header.size() + arguments.size());
  for (Value& argument : arguments) header.push_back(std::move(argument));
  return header;
}

}  // namespace

bool runsHostLoop(const Array& message) {
  // A method message (its receiver is no text) named "Exec": the host shows
  // the dialog and answers once it has finished.
  if (message.size() < 4 || message[1].is<std::string>()) return false;
  // methodCall puts the name at element 3, so an Exec without arguments, four elements long,
  // already passes the size check above.
  const std::string* method = message[3].as<std::string>();
  return method != nullptr && *method == "Exec";
}

const LoopWait* handlerLoopWait(bool runsLoop) {
  // Only the delivery thread has later lines to run; any other thread just waits.
  if (!runsLoop || !callbackLineQueue().onDeliveryThread()) return nullptr;
  // Static because callers get its address; the functions capture nothing, so one object serves
  // each call.
  static const LoopWait wait{
      [](const std::function<bool()>& arrived) { callbackLineQueue().waitUntil(arrived); },
      [] { callbackLineQueue().wake(); }};
  return &wait;
}

Value callHost(Array message) {
  // Gathered messages must reach the host before this one, so they are sent together with it last.
  // An empty batch has nothing to put first, and the message takes the direct path.
  if (CallBatch* batch = CallBatch::gathering(); batch != nullptr && !batch->empty()) {
    return batch->sendWith(std::move(message));
  }
  // No batch carries this message, so a pending receiver cannot stay a reference to a gathered
  // constructor and is replaced by its handle.
  settleReceiver(message, nullptr);
  static const CallbackRunner dispatcher = runCallback;
  // Worked out before the next line moves the message away.
  const LoopWait* loopWait = handlerLoopWait(runsHostLoop(message));
  return callHost(toolkitLink(), std::move(message), dispatcher, loopWait);
}

void sendToHost(Array message) {
  if (CallBatch* batch = CallBatch::gathering()) return batch->gather(std::move(message));
  // Without a gathering batch this still waits for the answer and then drops it.
  callHost(std::move(message));
}


// Element 1 is a text here but a handle or proxy in methodCall, which is how runsHostLoop tells
// the two forms apart.
Array staticCall(std::string_view operation, Array arguments) {
  return withArguments(Array{Value(""), Value(""), Value(operation), Value("")}, std::move(arguments));
}

Array methodCall(const ObjectProxy& receiver, std::string_view method, Array arguments) {
  // A null receiver is reported and thrown while building, so no message for it reaches the host.
  if (receiver.isNull()) {
    std::string line = std::string(method) + " called without a receiver";
    printErr(line);
    throw OperationAbandoned(line);
  }
  // A receiver made inside a batch travels as its proxy until it is sent
  // (settleReceiver), so that building the message does not send its batch.
  Value handle = receiver.pending() ? Value(receiver) : Value(receiver.handle());
  return withArguments(Array{Value(""), std::move(handle), Value(receiver.className()), Value(method)},
                       std::move(arguments));
}

std::string answerMismatchLine(std::string_view operation, const Value& answer, std::string_view expected) {
  return "uihost answered \"" + std::string(operation) + "\" with " + describeAnswer(answer) + ", expected " +
         std::string(expected);
}

void abandonForAnswer(std::string_view operation, const Value& answer, std::string_view expected) {
  std::string line = answerMismatchLine(operation, answer, expected);
  printErr(line);
  throw OperationAbandoned(line);
}

std::int64_t expectNumber(std::string_view operation, const Value& answer) {
  if (auto number = integerResult(answer)) return *number;
  abandonForAnswer(operation, answer, "a number");
}

std::vector<std::int64_t> expectNumbers(std::string_view operation, const Value& answer,
                                        std::size_t count) {
  if (const Array* items = answer.as<Array>(); items != nullptr && items->size() == count) {
    std::vector<std::int64_t> numbers;
    for (const Value& item : *items) {
      auto number = integerResult(item);
      if (!number) break;
      numbers.push_back(*number);
    }
    // An item that is no integer ends the loop early and leaves too few numbers: if the third of
    // four is wrong, two were collected and the answer is refused below.
    if (numbers.size() == count) return numbers;
  }
  abandonForAnswer(operation, answer, "an array of " + std::to_string(count) + " numbers");
}

std::string expectText(std::string_view operation, const Value& answer) {
  if (const std::string* text = answer.as<std::string>()) return *text;
  abandonForAnswer(operation, answer, "a text");
}

}  // namespace vorn
