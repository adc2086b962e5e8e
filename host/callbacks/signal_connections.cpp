/*
 * Links Qt signals to CallbackDelivery and remembers each link so that it can be dropped again. A
 * connect call first claims its handle and key in connected_, then files the Qt connection in
 * made_ under the handle and operation. An emission builds a JSON array and passes it to
 * request(), which may run a nested event loop before the signal returns. disconnectSignal()
 * undoes both records together.
 */
#include "host/callbacks/signal_connections.h"

#include <nlohmann/json.hpp>

namespace vorn::uihost {

bool SignalConnections::firstConnection(std::uint64_t handle, const std::string& key) {
  // insertion fails for a pair already present, so a repeated connect stops here and one emission
  // gives one request.
  return connected_.emplace(handle, key).second;
}

namespace {
std::string payloadText(std::uint64_t handle, const std::string& key, bool checked) {
  return nlohmann::json::array({handle, key, checked}).dump();
}
}  // namespace

SignalConnections::~SignalConnections() {
  for (auto& [signal, made] : made_) {
    for (const Made& m : made) QObject::disconnect(m.connection);
  }
}

void SignalConnections::connectClicked(QAbstractButton* button, std::uint64_t handle,
                                       const std::string& key) {
  if (!firstConnection(handle, key)) return;
  made_[{handle, "ConnectClicked"}].push_back(Made{key, QObject::connect(button, &QAbstractButton::clicked, button, [this, handle, key](bool checked) {
    delivery_.request(payloadText(handle, key, checked));
  })});
}

void SignalConnections::connectTriggered(QAction* action, std::uint64_t handle,
                                         const std::string& key) {
  if (!firstConnection(handle, key)) return;
  made_[{handle, "ConnectTriggered"}].push_back(Made{key, QObject::connect(action, &QAction::triggered, action, [this, handle, key](bool checked) {
    delivery_.request(payloadText(handle, key, checked));
  })});
}

void SignalConnections::connectSignal(
    std::uint64_t handle, const std::string& operation, const std::string& key,
    const std::function<QMetaObject::Connection(Forwarder)>& connect) {
  if (!firstConnection(handle, key)) return;
  QMetaObject::Connection connection = connect([this, handle, key](nlohmann::json arguments) {
    nlohmann::json payload = nlohmann::json::array({handle, key});
    // Arguments are appended flat: handle 7, key "k" and arguments [3, 4] give [7,"k",3,4].
    for (auto& argument : arguments) payload.push_back(std::move(argument));
    // Invalid UTF-8 in an argument is replaced, since the default handler would throw out of the
    // signal's emission.
    delivery_.request(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  made_[{handle, operation}].push_back(Made{key, connection});
}

void SignalConnections::disconnectSignal(std::uint64_t handle, const std::string& operation) {
  auto it = made_.find({handle, operation});
  if (it == made_.end()) return;
  for (const Made& made : it->second) {
    QObject::disconnect(made.connection);
    // Without this, firstConnection() would refuse the same handle and key when they are connected
    // again.
    connected_.erase({handle, made.key});
  }
  made_.erase(it);
}

}  // namespace vorn::uihost
