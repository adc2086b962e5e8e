/*
 * Draws random tokens and keeps the header line made from the current one. makeHostToken stores
 * nothing; a token takes effect once it is passed to setHostToken. That builds the whole header in
 * advance, so a reader only copies it under the mutex.
 */
#include "base/host_token.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <sys/random.h>

namespace vorn {
namespace {

struct CurrentToken {
  std::mutex mutex;
  std::string header;  // the whole header line, empty for none
};

CurrentToken& currentToken() {
  static CurrentToken* instance = new CurrentToken;  // never destroyed: detached threads post late
  return *instance;
}

}  // namespace

std::optional<std::string> makeHostToken() {
  std::array<std::uint8_t, 32> bits{};
  std::size_t filled = 0;
  while (filled < bits.size()) {
    // getrandom may be interrupted or give fewer bytes than asked, so each round asks only for
    // those still missing.
    const ssize_t n = getrandom(bits.data() + filled, bits.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  token.reserve(2 * bits.size());
  for (std::uint8_t byte : bits) {
    // High half first: the byte 0x3f becomes "3f".
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 0xf]);
  }
  bits.fill(0);
  return token;
}

void setHostToken(std::string token) {
  std::string header = token.empty() ? std::string() : "Authorization: Bearer " + token;
  std::lock_guard<std::mutex> lock(currentToken().mutex);
  // The old header moves into `header`, which was declared before the lock and so is freed after
  // the mutex is released.
  currentToken().header.swap(header);
}

std::string hostAuthorizationHeader() {
  std::lock_guard<std::mutex> lock(currentToken().mutex);
  return currentToken().header;
}

}  // namespace vorn
