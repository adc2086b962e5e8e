// The per-launch secret that the program shares with the host it launched.
//
// The program makes a fresh token for each launch and hands it to the host
// in its environment; every request the program sends then carries it as
// "Authorization: Bearer <token>", so the host serves only the program that
// launched it. The token is never printed, never put on a command line and
// never written to a file.
#pragma once

#include <optional>
#include <string>

namespace vorn {

/// The environment variable through which the launched host receives it.
inline constexpr const char* kHostTokenVariable = "UIHOST_TOKEN";

/// 256 random bits from getrandom as 64 lowercase hexadecimal digits, or
/// nothing when the system gives no random bytes (the reason is in errno).
std::optional<std::string> makeHostToken();

/// Makes `token` the one that every later request carries; an empty token
/// sends no Authorization header. Set by startHost before the ErrorStreamReader
/// starts and before the first call. Any thread.
void setHostToken(std::string token);

/// "Authorization: Bearer <token>", or empty text while no token is set.
/// Any thread.
std::string hostAuthorizationHeader();

}  // namespace vorn
