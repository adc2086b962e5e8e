/*
 * Converts between bytes and padded Base64 text. Encoding appends to the caller's string, three
 * bytes to four digits; decoding is strict and gives nothing at all for malformed text, whitespace
 * included.
 */
#include "protocol/base64.h"

#include <cstdint>

namespace vorn {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The value of one Base64 digit, or -1.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void appendBase64(std::string& out, const Bytes& bytes) {
  std::size_t i = 0;
  // Written as a sum because size() - 3 would wrap for fewer than three bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                                bytes[i + 2];
    // The bytes of "Man", 4D 61 6E, split into the 6-bit values 19, 22, 5 and 46, giving "TWFu".
    const char quad[4] = {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
                          kAlphabet[(group >> 6) & 63], kAlphabet[group & 63]};
    out.append(quad, 4);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits: "M" alone becomes "TQ==", "Ma" becomes "TWE=".
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    const char quad[4] = {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
                          rest == 2 ? kAlphabet[(group >> 6) & 63] : '=', '='};
    out.append(quad, 4);
  }
}

std::optional<Bytes> fromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int digits[4];
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding is accepted only as the last one or two characters of the whole text; anywhere
      // else "=" falls through to the digit test and is refused.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        digits[j] = 0;
        ++padding;
        continue;
      }
      // Testing padding first refuses a digit after "=", as in "TQ=A".
      if (padding > 0 || (digits[j] = base64Digit(c)) < 0) return std::nullopt;
    }
    const std::uint32_t n = (digits[0] << 18) | (digits[1] << 12) | (digits[2] << 6) | digits[3];
    bytes.push_back(static_cast<std::uint8_t>(n >> 16));
    // Each "=" stands for one byte less, so "TQ==" yields one byte and "TWE=" two.
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(n));
  }
  return bytes;
}

}  // namespace vorn
