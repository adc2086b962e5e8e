// Who may talk to the host. Decided from a request's header alone, before
// its body is read, so that nothing of a refused request is served, traced
// or parsed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn::uihost {

struct RequestGate {
  /// The launch token every request must carry; nullopt: none is asked for.
  std::optional<std::string> token;
  /// The port the host serves, for the Host header check.
  int port = 0;
};

/// The header fields the gate looks at; nullopt for a field that is absent.
struct RequestCredentials {
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> authorization;
};

/// 0 when the request may go on; else the status to refuse it with:
/// 401 without the launch token (when one is set) or with another one,
/// then 403 for any Origin header (a web page) or a Host other than
/// 127.0.0.1:<port> or localhost:<port> (a rebound DNS name).
int refusalStatus(const RequestGate& gate, const RequestCredentials& request);

}  // namespace vorn::uihost
