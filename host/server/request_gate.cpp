#include "host/server/request_gate.h"

#include "host/server/launch_token.h"

namespace vorn::uihost {

int refusalStatus(const RequestGate& gate, const RequestCredentials& request) {
  if (gate.token) {
    const std::optional<std::string_view> presented =
        request.authorization ? bearerToken(*request.authorization) : std::nullopt;
    if (!presented || !tokenMatches(*gate.token, *presented)) return 401;
  }
  if (request.origin) return 403;
  const std::string suffix = ":" + std::to_string(gate.port);
  if (!request.host || (*request.host != "127.0.0.1" + suffix && *request.host != "localhost" + suffix)) {
    return 403;
  }
  return 0;
}

}  // namespace vorn::uihost
