#include "host/callbacks/slot_relay.h"

#include <array>
#include <string>

#include "host/routing/host_log.h"

namespace vorn::uihost {
namespace {

/// The one method a relay adds to QObject's: the index Qt calls it by.
int relayMethodIndex() { return QObject::staticMetaObject.methodCount(); }

/// Relays under way on the GUI thread's stack.
int relaysUnderWay = 0;

/// Qt's meta-calls take the slot's arguments after the place for its result.
constexpr int kMaxArguments = 10;

QString methodName(const QObject* object, const QMetaMethod& method) {
  const char* className = object != nullptr ? object->metaObject()->className() : "(gone)";
  return QString::fromLatin1(className) + "::" + QString::fromLatin1(method.methodSignature());
}

}  // namespace

SlotRelay::SlotRelay(QObject* sender, const QMetaMethod& signal, QObject* receiver, const QMetaMethod& slot)
    : sender_(sender), receiver_(receiver), signal_(signal), slot_(slot) {
  connection_ = QMetaObject::connect(sender, signal.methodIndex(), this, relayMethodIndex(),
                                     Qt::DirectConnection, nullptr);
  QObject::connect(sender, &QObject::destroyed, this, &QObject::deleteLater);
  if (receiver != sender) QObject::connect(receiver, &QObject::destroyed, this, &QObject::deleteLater);
}

SlotRelay::~SlotRelay() = default;  // Qt drops the connections to this object

void SlotRelay::cut() {
  if (connection_) QObject::disconnect(connection_);
  connection_ = {};
  receiver_.clear();
  deleteLater();
}

bool SlotRelay::joins(const QObject* sender, int signalIndex, const QObject* receiver, int slotIndex) const {
  return connection_ && sender_.data() == sender && receiver_.data() == receiver &&
         signal_.methodIndex() == signalIndex && slot_.methodIndex() == slotIndex;
}

QString SlotRelay::describe() const {
  return methodName(sender_.data(), signal_) + " to " + methodName(receiver_.data(), slot_);
}

int SlotRelay::qt_metacall(QMetaObject::Call call, int id, void** arguments) {
  if (call == QMetaObject::InvokeMetaMethod && id == relayMethodIndex()) {
    relay(arguments);
    return -1;
  }
  return QObject::qt_metacall(call, id, arguments);
}

void SlotRelay::relay(void** arguments) {
  QObject* receiver = receiver_.data();
  if (receiver == nullptr || !connection_) return;
  if (relaysUnderWay >= kMaxNestedConnections) {
    reportError("the connection from " + describe().toStdString() + " nests deeper than " +
                std::to_string(kMaxNestedConnections) + " levels: the slot is not called");
    return;
  }
  // The slot takes the first of the signal's arguments (checkConnectArgs
  // made sure they fit); its result, if any, is not kept.
  std::array<void*, kMaxArguments + 1> slotArguments{};
  const int count = std::min(slot_.parameterCount(), kMaxArguments);
  for (int i = 0; i < count; ++i) slotArguments[i + 1] = arguments[i + 1];
  struct UnderWay {
    UnderWay() { ++relaysUnderWay; }
    ~UnderWay() { --relaysUnderWay; }
  } underWay;
  QMetaObject::metacall(receiver, QMetaObject::InvokeMetaMethod, slot_.methodIndex(), slotArguments.data());
}

}  // namespace vorn::uihost
