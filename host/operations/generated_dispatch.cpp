/*
 * Looks up the member a call names and runs it. Four entry points cover constructors and static
 * functions, QObject receivers, value objects and items; each finds its member by binary search in
 * the generated tables and hands it to one shared runner, which checks the argument count, adjusts
 * the receiver pointer and makes the call. An empty result means only that no such member was
 * found, so a caller can tell it from a refusal, which is thrown. The tables must be sorted by
 * wire name.
 */
#include "host/operations/generated_dispatch.h"

#include <algorithm>
#include <string>

namespace vorn::uihost {

using json = nlohmann::json;

namespace {

// The count is checked before the call record is built, so a member's code can rely on its
// declared arity. `later` may be null and is passed on as it is.
json runMember(const GeneratedMember& member, const CallMessage& message, void* self,
               ObjectTable& table, SignalConnections& connections, LaterAnswers* later) {
  expectArgCount(message.args, member.arity);
  GeneratedCall call{table, connections, message, self, later};
  // The receiver arrives as an untyped pointer, so the member's cast turns it into the type its
  // code expects. Static functions pass null and skip this.
  if (self != nullptr && member.cast != nullptr) call.self = member.cast(self);
  return member.run(call);
}

/// The member `operation` of the generated class `wireClass`, when that class
/// holds its receivers as `kind`.
const GeneratedMember* findMemberOf(std::string_view wireClass, ReceiverKind kind, std::string_view operation) {
  const GeneratedClass* cls = findGeneratedClass(wireClass);
  return cls != nullptr && cls->receivers == kind ? findGeneratedMember(*cls, operation) : nullptr;
}

}  // namespace

const GeneratedClass* findGeneratedClass(std::string_view wireClass) {
  const auto* begin = kGeneratedClasses;
  const auto* end = kGeneratedClasses + kGeneratedClassCount;
  // lower_bound yields the first entry that is not less than the name, which may be a different
  // class or the end; the check after it is what makes this an exact match.
  const auto* it = std::lower_bound(begin, end, wireClass, [](const GeneratedClass* c, std::string_view w) {
    return c->wire < w;
  });
  return it != end && (*it)->wire == wireClass ? *it : nullptr;
}

const GeneratedMember* findGeneratedMember(const GeneratedClass& cls, std::string_view wire) {
  const auto* begin = cls.members;
  const auto* end = cls.members + cls.count;
  const auto* it = std::lower_bound(begin, end, wire, [](const GeneratedMember& m, std::string_view w) {
    return m.wire < w;
  });
  return it != end && it->wire == wire ? it : nullptr;
}

std::optional<json> runGeneratedStatic(const CallMessage& message, ObjectTable& table,
                                       SignalConnections& connections, LaterAnswers* later) {
  // Wraps the flat table of statics as a class so that the same member search serves both.
  const GeneratedClass statics{"", kGeneratedStatics, kGeneratedStaticCount, ReceiverKind::Object};
  const GeneratedMember* member = findGeneratedMember(statics, message.operation);
  if (member == nullptr) return std::nullopt;
  return runMember(*member, message, nullptr, table, connections, later);
}

std::optional<json> runGeneratedMethod(const CallMessage& message, QObject* receiver,
                                       ObjectTable& table, SignalConnections& connections, LaterAnswers* later) {
  const GeneratedMember* member = findMemberOf(message.className, ReceiverKind::Object, message.operation);
  if (member == nullptr) return std::nullopt;
  return runMember(*member, message, receiver, table, connections, later);
}

std::optional<json> runGeneratedValueMethod(const CallMessage& message, const HostObject& receiver,
                                            ObjectTable& table, SignalConnections& connections,
                                            LaterAnswers* later) {
  // The class comes from the table's record of the receiver, not from the message. A class that
  // holds its receivers as another kind gives nullopt, so the pointer is never cast as the wrong
  // kind.
  const GeneratedMember* member = findMemberOf(receiver.wireClass, ReceiverKind::Value, message.operation);
  if (member == nullptr) return std::nullopt;
  // Keep the value alive through the call, even if the call destroys it.
  std::shared_ptr<HostValue> value = receiver.value;
  return runMember(*member, message, value->self(), table, connections, later);
}

std::optional<json> runGeneratedItemMethod(const CallMessage& message, const HostObject& receiver,
                                           ObjectTable& table, SignalConnections& connections,
                                           LaterAnswers* later) {
  const GeneratedMember* member = findMemberOf(receiver.wireClass, ReceiverKind::Item, message.operation);
  if (member == nullptr) return std::nullopt;
  return runMember(*member, message, receiver.item, table, connections, later);
}

}  // namespace vorn::uihost
