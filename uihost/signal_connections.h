// "ConnectClicked" and "ConnectTriggered": every emission of the signal asks
// the program for the callable registered under the handle the Connect
// message carried and the callback key, with the signal's checked argument:
// payload [handle, key, checked]. Connecting the same object and key again
// keeps a single connection, as the program's registry keeps a single
// callable per handle and key. GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "uihost/callback_delivery.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

/// The key a Connect message asks for: the program's own rule
/// (protocol::callbackKey), so that both sides file a handler alike.
inline std::string callbackKeyOf(const std::string& operation, const std::string& marker) {
  return protocol::callbackKey(operation, marker);
}

class SignalConnections {
 public:
  explicit SignalConnections(CallbackDelivery& delivery) : delivery_(delivery) {}

  void connectClicked(QAbstractButton* button, std::uint64_t handle, const std::string& key);
  void connectTriggered(QAction* action, std::uint64_t handle, const std::string& key);

 private:
  bool firstConnection(std::uint64_t handle, const std::string& key);
  CallbackDelivery& delivery_;
  std::set<std::pair<std::uint64_t, std::string>> connected_;
};

}  // namespace vorn::uihost
