/*
 * Turns each emission of a connected signal into a delivery request whose text is a JSON array
 * such as [7,"k",true]. A set of handle and key pairs lets the first connect for a pair through
 * and drops repeats. The lambdas capture this, so the object must outlive the connections.
 */
#include "uihost/signal_connections.h"

#include <nlohmann/json.hpp>

namespace vorn::uihost {

bool SignalConnections::firstConnection(std::uint64_t handle, const std::string& key) {
  return connected_.emplace(handle, key).second;
}

namespace {
std::string payloadText(std::uint64_t handle, const std::string& key, bool checked) {
  return nlohmann::json::array({handle, key, checked}).dump();
}
}  // namespace

void SignalConnections::connectClicked(QAbstractButton* button, std::uint64_t handle,
                                       const std::string& key) {
  if (!firstConnection(handle, key)) return;
  // The button is also the context object, so the connection ends with it.
  QObject::connect(button, &QAbstractButton::clicked, button, [this, handle, key](bool checked) {
    delivery_.request(payloadText(handle, key, checked));
  });
}

void SignalConnections::connectTriggered(QAction* action, std::uint64_t handle,
                                         const std::string& key) {
  if (!firstConnection(handle, key)) return;
  QObject::connect(action, &QAction::triggered, action, [this, handle, key](bool checked) {
    delivery_.request(payloadText(handle, key, checked));
  });
}

}  // namespace vorn::uihost
