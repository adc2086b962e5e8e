#include "host/server/request_gate.h"

#include <charconv>

#include "host/server/launch_token.h"

namespace vorn::uihost {

namespace {

/// True when `host` is `name`, a colon and `port` in decimal, exactly.
/// Compared in place: the gate runs for every request.
bool isHostWithPort(std::string_view host, std::string_view name, int port) {
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, port);
  const std::string_view number(digits, static_cast<std::size_t>(written.ptr - digits));
  return host.size() == name.size() + 1 + number.size() && host.substr(0, name.size()) == name &&
         host[name.size()] == ':' && host.substr(name.size() + 1) == number;
}

}  // namespace

int refusalStatus(const RequestGate& gate, const RequestCredentials& request) {
  if (gate.token) {
    const std::optional<std::string_view> presented =
        request.authorization ? bearerToken(*request.authorization) : std::nullopt;
    if (!presented || !tokenMatches(*gate.token, *presented)) return 401;
  }
  if (request.origin) return 403;
  if (!request.host || (!isHostWithPort(*request.host, "127.0.0.1", gate.port) &&
                        !isHostWithPort(*request.host, "localhost", gate.port))) {
    return 403;
  }
  return 0;
}

}  // namespace vorn::uihost
