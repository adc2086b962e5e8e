/*
 * Takes the launch secret out of the environment, then offers two stateless checks for a request:
 * bearerToken cuts the candidate out of the header value, and tokenMatches compares it with the
 * expected one. The view bearerToken returns points into the caller's header text, so that text
 * must outlive it.
 */
#include "host/server/launch_token.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn::uihost {

namespace {

constexpr const char* kVariable = "UIHOST_TOKEN";
constexpr std::size_t kTokenLength = 64;

bool isLowercaseHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

LaunchToken takeLaunchToken() {
  LaunchToken result;
  char* value = std::getenv(kVariable);
  if (value == nullptr) return result;
  // Copied before the wipe, since getenv points into the very memory that is cleansed next.
  const std::string token(value);
  // The text lives in the environment block that /proc/<pid>/environ shows;
  // unsetenv only drops the pointer to it.
  OPENSSL_cleanse(value, token.size());
  ::unsetenv(kVariable);
  if (token.size() != kTokenLength || !isLowercaseHex(token)) {
    result.problem = "UIHOST_TOKEN must be 64 lowercase hexadecimal digits";
    return result;
  }
  result.token = token;
  return result;
}

bool tokenMatches(std::string_view expected, std::string_view presented) {
  // CRYPTO_memcmp reads expected.size() bytes from both sides, so the lengths must agree first.
  if (expected.size() != presented.size()) return false;
  return CRYPTO_memcmp(expected.data(), presented.data(), expected.size()) == 0;
}

std::optional<std::string_view> bearerToken(std::string_view authorization) {
  authorization = trimmed(authorization);
  constexpr std::string_view kScheme = "bearer";
  // "Bearer " is trimmed to 6 characters and ends here; anything longer leaves rest non-empty for
  // front().
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = authorization[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
  }
  const std::string_view rest = authorization.substr(kScheme.size());
  // Without this check "bearerabc" would yield the token "abc".
  if (rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
  const std::string_view token = trimmed(rest);
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace vorn::uihost
