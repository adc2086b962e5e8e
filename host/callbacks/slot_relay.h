// One connection made inside the host: a signal of one object reaching a
// slot of another, as Qt's direct connection would, through a small QObject
// that Qt calls with the signal's arguments. The relay calls the slot with
// them, unless connections already nest kMaxNestedConnections deep on the
// stack (a slot whose call emits the signal again, directly or round a
// cycle): then it refuses with one line instead of recursing until the GUI
// thread's stack overflows. GUI thread only.
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

namespace vorn::uihost {

/// How deep connections made inside the host may call one another on the
/// GUI thread's stack, counting every relay under way.
inline constexpr int kMaxNestedConnections = 64;

class SlotRelay final : public QObject {
 public:
  /// Connects `signal` of `sender` to this relay, which calls `slot` of
  /// `receiver`; both methods were checked to fit (checkConnectArgs). The
  /// relay deletes itself (deleteLater) when the sender or the receiver goes.
  SlotRelay(QObject* sender, const QMetaMethod& signal, QObject* receiver, const QMetaMethod& slot);
  ~SlotRelay() override;
  SlotRelay(const SlotRelay&) = delete;
  SlotRelay& operator=(const SlotRelay&) = delete;

  /// Cuts the connection now and deletes the relay later; safe from inside
  /// a call that the relay itself is making.
  void cut();

  /// True while connected, for a connection of exactly these four.
  bool joins(const QObject* sender, int signalIndex, const QObject* receiver, int slotIndex) const;
  /// True when the connection was made (Qt accepted it).
  bool connected() const { return static_cast<bool>(connection_); }

  /// "QSlider::valueChanged(int) to QScrollBar::setValue(int)".
  QString describe() const;

  /// Qt calls this with the signal's arguments, as it calls a slot.
  int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

 private:
  void relay(void** arguments);

  QPointer<QObject> sender_;
  QPointer<QObject> receiver_;
  const QMetaMethod signal_;
  const QMetaMethod slot_;
  QMetaObject::Connection connection_;
};

}  // namespace vorn::uihost
