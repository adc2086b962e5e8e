// connect() and disconnect() of vorn/connect.h: the member pointers' Qt
// signatures, and the message that asks the host for the connection.
#include <string>

#include "toolkit/member_signatures.h"
#include "toolkit/toolkit_call.h"
#include "vorn/connect.h"
#include "vorn/console.h"

namespace vorn::connect_detail {
namespace {

constexpr std::string_view kConnectMethod = "___connect";
constexpr std::string_view kDisconnectMethod = "___disconnect";

// Gives false so that a caller can print its reason and fail in a single return statement.
bool refuse(std::string_view operation, const std::string& reason) {
  printErr("vorn::" + std::string(operation) + ": " + reason);
  return false;
}

}  // namespace

bool connectInHost(bool connecting, const RemoteObject& sender, const std::type_info& signalType,
                   const void* signal, const RemoteObject& receiver, const std::type_info& slotType,
                   const void* slot) {
  const std::string_view operation = connecting ? "connect" : "disconnect";
  // A member pointer without a table entry is refused here, before anything is sent, because the
  // host needs the signature text.
  const MemberSignature* signalEntry = findMemberSignature(signalType, signal);
  if (signalEntry == nullptr || !signalEntry->signal) {
    return refuse(operation, signalEntry == nullptr
                                 ? "the signal is no signal of the typed API"
                                 : std::string(signalEntry->qtClass) + "::" + signalEntry->signature + " is no signal");
  }
  // The same table holds signals as well, so a found entry must still be checked for being a slot.
  const MemberSignature* slotEntry = findMemberSignature(slotType, slot);
  if (slotEntry == nullptr || slotEntry->signal) {
    return refuse(operation, slotEntry == nullptr
                                 ? "the slot is no slot that the host connects to (a member that is no Qt "
                                   "slot, or one whose arguments the host checks); call it from a handler"
                                 : std::string(slotEntry->qtClass) + "::" + slotEntry->signature +
                                       " is a signal, not a slot");
  }
  // Checked before the message is built, since methodCall throws for a null receiver while this
  // function reports failure as a printed line and false.
  if (sender.isNullObject() || receiver.isNullObject()) {
    return refuse(operation, sender.isNullObject() ? "the sender is null" : "the receiver is null");
  }
  // The sender is the message's receiver, and the arguments follow as signal signature, receiving
  // object, slot signature. The result is needed at once, so callHost is used: inside a Batch
  // scope it sends what was gathered first, with this message last.
  const Value answer =
      callHost(methodCall(sender.remoteProxy(), connecting ? kConnectMethod : kDisconnectMethod,
                          {Value(std::string(signalEntry->signature)), Value(receiver.remoteProxy()),
                           Value(std::string(slotEntry->signature))}));
  // A false from the host is passed on without a further line here.
  if (const bool* done = answer.as<bool>()) return *done;
  // Null: the host refused and said why in its own line.
  if (!answer.isNothing()) printErr(answerMismatchLine(connecting ? kConnectMethod : kDisconnectMethod, answer, "true or false"));
  return false;
}

}  // namespace vorn::connect_detail
