/*
 * Connects a signal of one object to a slot of another inside the host, and cuts such connections
 * again. A request is checked in steps: both signatures are normalized, the methods are found
 * through the meta-objects and must be on the list of connectable members, and their arguments
 * must fit. Each connection is then held by a relay object, tracked in a list that is pruned on
 * requests that pass these checks. Disconnecting searches that list for relays that join the same
 * four parts.
 */
#include "host/operations/host_connections.h"

#include <QByteArray>
#include <QMetaMethod>
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "host/operations/connectable_members.h"
#include "host/operations/call_arguments.h"
#include "host/routing/call_message.h"
#include "host/routing/wire_class.h"

namespace vorn::uihost {
namespace {

using json = nlohmann::json;

/// The connectable signals (true) or slots (false), each as (declaring
/// class, method index), resolved once through the classes' meta-objects.
using Members = std::set<std::pair<const QMetaObject*, int>>;
// Built on first use and kept for the life of the process. A signature that the class does not
// have is left out, so it is refused later as not served. Indexes count from the root class, as
// methodIndex() does, which lets the two be compared.
const Members& connectable(bool wantSignals) {
  static const auto* known = [] {
    auto* sets = new std::pair<Members, Members>;
    for (const ConnectableMember& member : connectableMembers()) {
      const int index =
          member.declaringClass->indexOfMethod(QMetaObject::normalizedSignature(member.signature).constData());
      if (index >= 0) (member.signal ? sets->first : sets->second).emplace(member.declaringClass, index);
    }
    return sets;
  }();
  return wantSignals ? known->first : known->second;
}

QByteArray signatureArg(const json& value, std::string_view what) {
  if (!value.is_string()) throw CallRefused(std::string(what) + ": not a text");
  const std::string& text = value.get_ref<const std::string&>();
  // Accepts 1 to 1024 bytes, checked before Qt parses the text.
  if (text.empty() || text.size() > 1024) throw CallRefused(std::string(what) + ": not a signature");
  return QMetaObject::normalizedSignature(text.c_str());
}

std::string className(const QObject* object) { return object->metaObject()->className(); }

/// Whether the table lists `method`. A clone that moc made for a default
/// argument ("clicked()" of "clicked(bool)") counts as its original: the
/// method of the same name, not a clone, whose parameters begin with its own.
bool listed(const QMetaMethod& method, bool wantSignals) {
  // The lookup uses the class that declares the method, not the object's own class, so one entry
  // for a base class also serves its subclasses.
  const QMetaObject* meta = method.enclosingMetaObject();
  if (!(method.attributes() & QMetaMethod::Cloned)) {
    return connectable(wantSignals).count({meta, method.methodIndex()}) != 0;
  }
  // Starts at methodOffset, so only methods this class itself declares are considered as the
  // original.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod original = meta->method(i);
    if (original.name() != method.name() || (original.attributes() & QMetaMethod::Cloned) ||
        original.parameterCount() <= method.parameterCount()) {
      continue;
    }
    // For "clicked()" against "clicked(bool)" there are 0 parameters to compare, so the loop does
    // not run, `prefix` stays true and the entry of "clicked(bool)" decides. A clone with
    // parameters must match the original in each of them.
    bool prefix = true;
    for (int p = 0; p < method.parameterCount() && prefix; ++p) {
      prefix = original.parameterType(p) == method.parameterType(p);
    }
    if (prefix && connectable(wantSignals).count({meta, i}) != 0) return true;
  }
  return false;
}

/// The sender's signal of that signature.
QMetaMethod signalOf(const QObject* sender, const QByteArray& signature) {
  // The search includes base classes, so an inherited signal is found under the sender's own
  // class.
  const int index = sender->metaObject()->indexOfSignal(signature.constData());
  if (index < 0) throw CallRefused(className(sender) + " has no signal " + signature.toStdString());
  const QMetaMethod signal = sender->metaObject()->method(index);
  if (!listed(signal, true)) {
    throw CallRefused(std::string(signal.enclosingMetaObject()->className()) + "::" + signature.toStdString() +
                      " is not served");
  }
  return signal;
}

/// The receiver's slot of that signature, if a connection may reach it.
QMetaMethod slotOf(const QObject* receiver, const QByteArray& signature) {
  const int index = receiver->metaObject()->indexOfSlot(signature.constData());
  if (index < 0) throw CallRefused(className(receiver) + " has no slot " + signature.toStdString());
  const QMetaMethod slot = receiver->metaObject()->method(index);
  if (!listed(slot, false)) {
    throw CallRefused(std::string(slot.enclosingMetaObject()->className()) + "::" + signature.toStdString() +
                      " is not connectable inside the host (the host checks its arguments, or does not "
                      "serve it); connect a handler that calls it instead");
  }
  return slot;
}

}  // namespace

// Relays may already be gone by now; their QPointer is then null, and deleting null does nothing.
HostConnections::~HostConnections() {
  for (const QPointer<SlotRelay>& relay : relays_) delete relay.data();
}

bool HostConnections::handles(const CallMessage& message) {
  return message.kind == CallMessage::Kind::Method &&
         (message.operation == kConnectMethod || message.operation == kDisconnectMethod);
}

// Both operations take the same three arguments and pass the same checks, so a disconnect with an
// unknown signature is refused rather than answered with false.
json HostConnections::serve(const CallMessage& message, QObject* sender, const ObjectTable& table) {
  if (message.args.size() != 3) {
    throw CallRefused("expected 3 arguments (signal, receiver, slot), got " + std::to_string(message.args.size()));
  }
  const QByteArray signalSignature = signatureArg(message.args[0], "signal");
  QObject* receiver = objectArg(message.args[1], table, QObject::staticMetaObject, false, "receiver");
  if (isRestrictedClass(receiver->metaObject())) throw CallRefused("receiver: the object is not available");
  const QByteArray slotSignature = signatureArg(message.args[2], "slot");
  const QMetaMethod signal = signalOf(sender, signalSignature);
  const QMetaMethod slot = slotOf(receiver, slotSignature);
  // A slot may take fewer arguments than the signal gives, but not more: "clicked(bool)" fits
  // "close()", while a signal without arguments does not fit "setEnabled(bool)".
  if (!QMetaObject::checkConnectArgs(signal, slot)) {
    throw CallRefused("the arguments of " + signalSignature.toStdString() + " do not fit " +
                      slotSignature.toStdString());
  }
  // Drops relays that were deleted or have lost their connection. The loop below dereferences each
  // entry without a null check and depends on this having run first.
  relays_.erase(std::remove_if(relays_.begin(), relays_.end(),
                               [](const QPointer<SlotRelay>& relay) { return relay.isNull() || !relay->connected(); }),
                relays_.end());

  // Cuts every matching relay, since connecting the same pair twice creates two. The answer is
  // true if at least one was cut and false if none matched.
  if (message.operation == kDisconnectMethod) {
    bool cut = false;
    for (const QPointer<SlotRelay>& relay : relays_) {
      if (relay->joins(sender, signal.methodIndex(), receiver, slot.methodIndex())) {
        relay->cut();
        cut = true;
      }
    }
    return json(cut);
  }
  // The relay is added to the list only once it is connected, so a failed attempt is deleted here
  // and leaves no entry.
  auto* relay = new SlotRelay(sender, signal, receiver, slot);
  if (!relay->connected()) {
    delete relay;
    throw CallRefused("Qt did not connect " + signalSignature.toStdString() + " to " + slotSignature.toStdString());
  }
  relays_.emplace_back(relay);
  return json(true);
}

}  // namespace vorn::uihost
