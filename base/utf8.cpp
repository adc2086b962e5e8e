/*
 * Checks UTF-8 by its lead byte, which settles the length of the sequence and the range its second
 * byte may have. decodeUtf8 relies on that check: it steps through the text by the lengths it
 * gets, and a single 0 refuses the whole text.
 */
#include "base/utf8.h"

namespace vorn {
namespace {

constexpr bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  // Gives 0 past the end of the text. As 0 is no continuation byte, a sequence cut short fails the
  // same tests as a malformed one.
  const auto byte = [&](std::size_t k) -> unsigned char {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // Starts at C2 because C0 and C1 could only begin overlong forms of code points below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) return isContinuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char second = byte(1);
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlongs
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return second >= low && second <= high && isContinuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char second = byte(1);
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // no overlongs
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return second >= low && second <= high && isContinuation(byte(2)) && isContinuation(byte(3))
               ? 4
               : 0;
  }
  return 0;
}

std::optional<std::vector<std::uint32_t>> decodeUtf8(std::string_view text) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::vector<std::uint32_t> points;
  // Each code point takes at least one byte, so the vector never has to grow.
  points.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) return std::nullopt;
    std::uint32_t point = static_cast<unsigned char>(text[at]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k) {
      // Each continuation byte adds six bits. E2 82 AC has length 3: E2 & 0F gives 2, then 2 << 6
      // | 02 gives 0x82, then 0x82 << 6 | 2C gives 0x20AC.
      point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    points.push_back(point);
    at += length;
  }
  return points;
}

}  // namespace vorn
