// Signal connections made by Connect messages: every emission of the signal
// asks the program for the callable registered under the handle the Connect
// message carried and the callback key, with the signal's arguments:
// payload [handle, key, arguments...]. Connecting the same object and key
// again keeps a single connection, as the program's registry keeps a single
// callable per handle and key. A Disconnect message drops the connections
// of one object and signal. GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/callbacks/callback_delivery.h"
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
  /// Drops every connection made here: their forwarders point at this object.
  ~SignalConnections();
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;

  void connectClicked(QAbstractButton* button, std::uint64_t handle, const std::string& key);
  void connectTriggered(QAction* action, std::uint64_t handle, const std::string& key);

  /// Called by a connection's forwarder with the signal's converted arguments.
  using Forwarder = std::function<void(nlohmann::json arguments)>;
  /// Connects the signal of the Connect operation `operation` through
  /// `connect`, whose forwarder delivers [handle, key, arguments...]. Does
  /// nothing when the handle and key are connected already.
  void connectSignal(std::uint64_t handle, const std::string& operation,
                     const std::string& key,
                     const std::function<QMetaObject::Connection(Forwarder)>& connect);
  /// Drops every connection that `operation` ("ConnectClicked") made for `handle`.
  void disconnectSignal(std::uint64_t handle, const std::string& operation);

 private:
  bool firstConnection(std::uint64_t handle, const std::string& key);
  CallbackDelivery& delivery_;
  std::set<std::pair<std::uint64_t, std::string>> connected_;
  struct Made {
    std::string key;
    QMetaObject::Connection connection;
  };
  /// (handle, Connect operation) -> the connections it made.
  std::map<std::pair<std::uint64_t, std::string>, std::vector<Made>> made_;
};

}  // namespace vorn::uihost
