/*
 * Reads the token from the environment once and reports words about it, so that callers can log
 * the outcome without the token.
 */
#include "support/standin_host/launch_token.h"

#include <cstdlib>

namespace vorn::standin {
namespace {

const std::string& ownToken() {
  // Set on first use and kept, so a later change of the environment has no effect.
  static const std::string token = [] {
    const char* value = std::getenv("UIHOST_TOKEN");
    return std::string(value != nullptr ? value : "");
  }();
  return token;
}

}  // namespace

std::string authorizationVerdict(const std::string& header) {
  if (ownToken().empty()) return "no token";
  if (header.empty()) return "missing";
  return header == "Bearer " + ownToken() ? "matches" : "differs";
}

std::string tokenForm() {
  const std::string& token = ownToken();
  if (token.empty()) return "none";
  // An uppercase digit counts as malformed too.
  const bool hex = token.find_first_not_of("0123456789abcdef") == std::string::npos;
  return token.size() == 64 && hex ? "64 lowercase hex digits" : "malformed";
}

}  // namespace vorn::standin
