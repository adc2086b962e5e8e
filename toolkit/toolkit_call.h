// The common shape of every toolkit operation: the two message forms and the
// answer rules, and how an operation stops the flow that needed its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/error.h"
#include "vorn/proxy.h"
#include "vorn/value.h"
#include "protocol/wire.h"
#include "transport/call_host.h"

namespace vorn {

/// callHost (transport/call_host.h) through toolkitLink() with runCallback,
/// the CallbackRegistry's dispatcher, serving the BlockRequests: the call of
/// every operation that reads its answer. Inside a vorn::Batch with calls gathered, they go first,
/// in the same request, and this gives the answer of `message`.
Value callHost(Array message);

/// True for a message during whose call the host runs an event loop and
/// answers only when it ends: a dialog's "Exec".
bool runsHostLoop(const Array& message);

/// How the calling thread waits in such a call: on the delivery thread of
/// callback lines (callbackLineQueue) it runs the lines queued meanwhile,
/// so the dialog's own buttons work; elsewhere, or for any other call,
/// nullptr (a plain wait).
const LoopWait* handlerLoopWait(bool runsLoop);

/// The call of an operation that does not read its answer: gathered inside a
/// vorn::Batch, else callHost.
void sendToHost(Array message);

/// The static form: "", "", operation, "", then `arguments`.
Array staticCall(std::string_view operation, Array arguments);

/// The method form: "", receiver's handle, receiver's own className, method,
/// then `arguments`. A null receiver prints "<method> called without a
/// receiver" and throws OperationAbandoned.
Array methodCall(const ObjectProxy& receiver, std::string_view method, Array arguments);

/// An answer as JSON for a diagnostic line, cut to 200 bytes.
std::string describeAnswer(const Value& answer);

/// The line `uihost answered "<operation>" with <answer as JSON>, expected
/// <expected>`, the answer cut to 200 bytes.
std::string answerMismatchLine(std::string_view operation, const Value& answer, std::string_view expected);

/// Prints answerMismatchLine on standard error and throws OperationAbandoned.
[[noreturn]] void abandonForAnswer(std::string_view operation, const Value& answer,
                                   std::string_view expected);

/// Answer rule "object of class K": the proxy when `answer` is a proxy made as
/// K itself (neither a base nor a derived class); otherwise abandonForAnswer.
template <class K>
Proxy<K> expectObject(std::string_view operation, const Value& answer) {
  if (auto proxy = objectResult<K>(answer)) return *proxy;
  abandonForAnswer(operation, answer,
                   "an object of class \"" + std::string(K::wireName) + "\"");
}

/// Answer rule "number": the number truncated toward zero to a signed 64-bit
/// integer; otherwise (not a number, or out of range) abandonForAnswer.
std::int64_t expectNumber(std::string_view operation, const Value& answer);

/// Answer rule "numbers": an array of exactly `count` numbers, each truncated
/// toward zero to a signed 64-bit integer; otherwise abandonForAnswer.
std::vector<std::int64_t> expectNumbers(std::string_view operation, const Value& answer,
                                        std::size_t count);

/// Answer rule "text": the text; otherwise abandonForAnswer.
std::string expectText(std::string_view operation, const Value& answer);

}  // namespace vorn
