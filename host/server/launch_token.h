// The per-launch secret that the program hands its host in UIHOST_TOKEN and
// sends back as "Authorization: Bearer <token>" on every request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn::uihost {

/// What the environment said about the token.
struct LaunchToken {
  /// The token; empty when none was set (the host then serves every local
  /// process, as for hand use and tests).
  std::optional<std::string> token;
  /// Non-empty when UIHOST_TOKEN was set but is not 64 lowercase hexadecimal
  /// digits: the reason, for one error line.
  std::string problem;
};

/// Reads UIHOST_TOKEN and removes it from the environment, its text wiped
/// from the process's environment block too, so that nothing the host starts
/// inherits it and /proc shows it to nobody. Call once, first thing in main,
/// before any thread starts (the environment is not thread-safe).
LaunchToken takeLaunchToken();

/// True when `presented` equals `expected`. The time taken does not depend
/// on where the two differ (only on their lengths, which are public).
bool tokenMatches(std::string_view expected, std::string_view presented);

/// The token of an Authorization header value "Bearer <token>" (scheme in
/// any letter case, white space around the token allowed); nullopt for any
/// other value.
std::optional<std::string_view> bearerToken(std::string_view authorization);

}  // namespace vorn::uihost
