// Connections that the program asks the host to make between two of its
// objects, signal to slot, served inside the host as Qt's own connections
// are: the message
//   ["", sender, class, "___connect", signal, receiver, slot]
// (signal and slot as Qt signatures, "valueChanged(int)"; the receiver an
// ObjectReference) connects them and is answered true;
//   ["", sender, class, "___disconnect", signal, receiver, slot]
// cuts every such connection and is answered whether there was one. The
// signal must be one of the sender's, the slot one of the receiver's that
// the host lets a connection reach (connectable_slots.h), and the signal's
// arguments must fit the slot's as Qt requires (QMetaObject::checkConnectArgs
// on the normalized signatures); otherwise the call is refused with one line.
// A connection ends when its sender or receiver goes. GUI thread only.
#pragma once

#include <QPointer>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "host/callbacks/slot_relay.h"

namespace vorn::uihost {

class ObjectTable;
struct CallMessage;

/// The method names of the two messages.
inline constexpr std::string_view kConnectMethod = "___connect";
inline constexpr std::string_view kDisconnectMethod = "___disconnect";

class HostConnections {
 public:
  HostConnections() = default;
  /// Cuts every connection made here.
  ~HostConnections();
  HostConnections(const HostConnections&) = delete;
  HostConnections& operator=(const HostConnections&) = delete;

  /// True for a "___connect" or "___disconnect" message.
  static bool handles(const CallMessage& message);

  /// Serves such a message on `sender` (its receiver, already found live and
  /// not restricted): the answer, or CallRefused.
  nlohmann::json serve(const CallMessage& message, QObject* sender, const ObjectTable& table);

 private:
  std::vector<QPointer<SlotRelay>> relays_;
};

}  // namespace vorn::uihost
