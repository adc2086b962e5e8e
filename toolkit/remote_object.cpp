/*
 * Links the Qt-style wrapper classes to the host: some functions turn C++ arguments into values
 * and messages, others check a decoded answer and convert it back. Calls that need an answer go
 * through callHost, while the send forms use sendToHost, which may leave the message in the
 * thread's batch. An answer of the wrong shape ends in abandonForAnswer, which prints a line and
 * throws OperationAbandoned, so a caller only gets a value that passed its check.
 */
#include "vorn/qt/remote_object.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/base64.h"
#include "protocol/protocol_constants.h"
#include "protocol/value_variant.h"
#include "transport/call_host.h"
#include "callbacks/callable.h"
#include "callbacks/callback_registry.h"
#include "toolkit/call_batch.h"
#include "toolkit/connect_call.h"
#include "toolkit/toolkit_call.h"
#include "vorn/console.h"

namespace vorn {

Value RemoteObject::remoteCall(std::string_view method, Array arguments) const {
  return callHost(methodCall(object_, method, std::move(arguments)));
}

void RemoteObject::remoteSend(std::string_view method, Array arguments) const {
  sendToHost(methodCall(object_, method, std::move(arguments)));
}

void RemoteObject::remoteConnect(std::string_view operation, Callable callable) const {
  // The marker becomes element 4, right after the four header elements, where callHostAndRegister
  // reads it together with the operation at element 3 to form the callback key.
  callHostAndRegister(methodCall(object_, operation, {protocol::kCallbackMarker}), std::move(callable));
}

// Does not return: it prints the line and throws the same text, and runHandler can then swallow
// the exception without losing the report.
void refuseSignalCall(std::string_view qtClass, std::string_view signal) {
  std::string line = std::string(qtClass) + "::" + std::string(signal) +
                     " is a signal: only the host emits it (vorn::connect connects it)";
  printErr(line);
  throw OperationAbandoned(line);
}

// Ends a handler quietly when an operation inside it was abandoned; other exceptions pass through
// to the caller.
void runHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const OperationAbandoned&) {
    // Already reported by the operation that gave up.
  }
}

Value callStatic(std::string_view operation, Array arguments) {
  return callHost(staticCall(operation, std::move(arguments)));
}

void sendStatic(std::string_view operation, Array arguments) {
  sendToHost(staticCall(operation, std::move(arguments)));
}

// Inside a Batch scope nothing is sent yet and the proxy comes back with a pending handle that the
// batch's answer settles. Outside one the call waits, and its answer is checked at once. Both ways
// demand exactly the class of kindIndex.
ObjectProxy createObject(std::string_view operation, Array arguments, std::uint16_t kindIndex) {
  if (CallBatch* batch = CallBatch::gathering()) {
    return batch->gatherConstructor(staticCall(operation, std::move(arguments)), operation, proxyKindAt(kindIndex));
  }
  return answerExactObject(operation, callHost(staticCall(operation, std::move(arguments))), kindIndex);
}

// A null pointer and a wrapper around a null object both become the nothing value, so callers need
// not tell them apart.
Value objectArgument(const RemoteObject* object) {
  if (object == nullptr || object->isNullObject()) return Value();
  return Value(object->remoteProxy());
}

Value valueArgument(const RemoteObject& value) {
  if (value.isNullObject()) return Value();
  return Value(value.remoteProxy());
}

Value integersArgument(std::initializer_list<std::int64_t> numbers) {
  Array array;
  for (std::int64_t n : numbers) array.emplace_back(n);
  return Value(std::move(array));
}

Value numbersArgument(std::initializer_list<double> numbers) {
  Array array;
  for (double n : numbers) array.emplace_back(n);
  return Value(std::move(array));
}

bool answerBool(std::string_view operation, const Value& answer) {
  if (const bool* b = answer.as<bool>()) return *b;
  // abandonForAnswer always throws, which is why no return follows it here or in the functions
  // below.
  abandonForAnswer(operation, answer, "true or false");
}

std::int64_t answerInteger(std::string_view operation, const Value& answer) {
  return expectNumber(operation, answer);
}

double answerNumber(std::string_view operation, const Value& answer) {
  if (const double* d = answer.as<double>()) return *d;
  abandonForAnswer(operation, answer, "a number");
}

std::string answerText(std::string_view operation, const Value& answer) {
  if (const std::string* s = answer.as<std::string>()) return *s;
  abandonForAnswer(operation, answer, "a text");
}

Bytes answerBytes(std::string_view operation, const Value& answer) {
  if (const std::string* s = answer.as<std::string>()) {
    // Text that does not decode falls through to the same failure as an answer that is no text.
    if (auto bytes = fromBase64(*s)) return *bytes;
  }
  abandonForAnswer(operation, answer, "a Base64 text");
}

std::vector<std::string> answerTexts(std::string_view operation, const Value& answer) {
  if (const Array* array = answer.as<Array>()) {
    std::vector<std::string> texts;
    for (const Value& element : *array) {
      const std::string* s = element.as<std::string>();
      // One wrong element rejects the whole answer, and the printed line shows that whole answer
      // rather than the element.
      if (s == nullptr) abandonForAnswer(operation, answer, "an array of texts");
      texts.push_back(*s);
    }
    return texts;
  }
  abandonForAnswer(operation, answer, "an array of texts");
}

namespace {

/// A JSON number as decoded: an integer of some width or a double.
std::optional<double> numberOf(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::optional<double> {
        using T = std::decay_t<decltype(v)>;
        // bool counts as arithmetic in C++, so it is excluded by name; otherwise true would pass
        // as 1.0.
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return static_cast<double>(v);
        return std::nullopt;
      },
      variantOf(value));
}

std::string numbersRule(std::size_t count) { return "an array of " + std::to_string(count) + " numbers"; }

}  // namespace

std::vector<std::int64_t> answerIntegers(std::string_view operation, const Value& answer, std::size_t count) {
  return expectNumbers(operation, answer, count);
}

std::vector<double> answerNumbers(std::string_view operation, const Value& answer, std::size_t count) {
  const Array* array = answer.as<Array>();
  // The size must match exactly: with count 4, an array of three or five numbers is refused before
  // an element is read.
  if (array == nullptr || array->size() != count) abandonForAnswer(operation, answer, numbersRule(count));
  std::vector<double> numbers;
  for (const Value& element : *array) {
    const auto number = numberOf(element);
    if (!number) abandonForAnswer(operation, answer, numbersRule(count));
    numbers.push_back(*number);
  }
  return numbers;
}

Array answerArray(std::string_view operation, const Value& answer) {
  if (const Array* array = answer.as<Array>()) return *array;
  abandonForAnswer(operation, answer, "an array");
}

// Nothing is a valid answer here and gives a null proxy. Otherwise the object's kind must satisfy
// isA, which is looser than the name comparison in answerExactObject.
ObjectProxy answerObject(std::string_view operation, const Value& answer, std::uint16_t kindIndex) {
  const ProxyKind& expected = proxyKindAt(kindIndex);
  if (answer.isNothing()) return ObjectProxy();
  if (const ObjectProxy* object = answer.as<ObjectProxy>();
      object != nullptr && !object->isNull() && object->kind()->isA(expected)) {
    return *object;
  }
  abandonForAnswer(operation, answer,
                   "an object of class \"" + std::string(expected.wireName) + "\"");
}

// Stricter than answerObject: a nothing answer is refused as well, because a constructor has to
// give an object.
ObjectProxy answerExactObject(std::string_view operation, const Value& answer, std::uint16_t kindIndex) {
  const ProxyKind& expected = proxyKindAt(kindIndex);
  // As a batch settles a constructor's handle: the very class, so that the
  // proxy names what the host made.
  if (const ObjectProxy* object = answer.as<ObjectProxy>();
      object != nullptr && !object->isNull() && object->className() == expected.wireName) {
    return *object;
  }
  abandonForAnswer(operation, answer, "an object of class \"" + std::string(expected.wireName) + "\"");
}

// Expects one element more than there are out parameters, so outs of 2 needs an array of three.
// Only the size is checked; the element types are left to the caller.
Array answerWithOuts(std::string_view operation, const Value& answer, std::size_t outs) {
  const Array* array = answer.as<Array>();
  if (array == nullptr || array->size() != outs + 1) {
    abandonForAnswer(operation, answer, "an array of the result and " + std::to_string(outs) + " out parameter" +
                                            (outs == 1 ? "" : "s"));
  }
  return *array;
}

}  // namespace vorn
