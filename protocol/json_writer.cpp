// The compact JSON writer of the call protocol.
//
// Everything is appended to one std::string; numbers go through std::to_chars,
// texts through a byte table that sends the common characters straight
// through.
#include "protocol/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/utf8.h"
#include "protocol/base64.h"
#include "protocol/value_variant.h"

namespace vorn {
namespace {

// What the string writer does with one byte.
enum class ByteClass : std::uint8_t { Plain, Escape, Lead };

// Value initialization makes each entry Plain first, so bytes not named below, 0x7F included, are
// copied unchanged. Continuation bytes are classed Lead too; appendString tells them apart by
// sequence length.
constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int b = 0; b < 0x20; ++b) classes[b] = ByteClass::Escape;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) classes[c] = ByteClass::Escape;
  for (int b = 0x80; b < 0x100; ++b) classes[b] = ByteClass::Lead;
  return classes;
}
constexpr std::array<ByteClass, 256> kByteClasses = makeByteClasses();

constexpr char kHexDigits[] = "0123456789abcdef";

void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: break;
  }
  // Other control characters and the HTML-sensitive "<", ">", "&".
  const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  out.append(escape, sizeof escape);
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const ByteClass byteClass = kByteClasses[c];
    if (byteClass == ByteClass::Plain) {
      ++i;
      continue;
    }
    if (byteClass == ByteClass::Lead) {
      const std::size_t length = utf8SequenceLength(text, i);
      // U+2028 is E2 80 A8 and U+2029 is E2 80 A9, so masking the lowest bit matches both. The
      // length is tested first, so the two bytes after c are read only for a three-byte sequence.
      const bool lineOrParagraphSeparator =
          length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8;
      if (length != 0 && !lineOrParagraphSeparator) {
        i += length;
        continue;
      }
      out.append(text.data() + runStart, i - runStart);
      // Only one byte is skipped after an invalid one, so the next is examined afresh and valid
      // text right behind it survives.
      if (length == 0) {
        out += "\\ufffd";
        i += 1;
      } else {
        out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 3;
      }
      runStart = i;
      continue;
    }
    out.append(text.data() + runStart, i - runStart);
    appendEscape(out, c);
    ++i;
    runStart = i;
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out += '"';
}

template <class Integer>
void appendInteger(std::string& out, Integer value) {
  // The longest 64-bit values take 20 characters, as in -9223372036854775808. std::to_chars adds
  // no NUL, so the end comes from result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Shortest round-trip text of a finite number: plain notation for magnitudes
// 0 and [1e-6, 1e21), exponent notation (1e+21, 1.5e-7) otherwise. A 32-bit
// float is formatted as a 32-bit float, so 0.1f gives "0.1".
template <class Float>
bool appendFloat(std::string& out, Float value) {
  if (!std::isfinite(value)) return false;
  // Both zeros compare equal to 0, so signbit tells them apart. They must leave here, since the
  // magnitude test below would give them exponent notation.
  if (value == 0) {
    out += std::signbit(value) ? "-0" : "0";
    return true;
  }
  // Shortest digits in the form [-]d[.ddd]e(+|-)xx.
  char scientific[48];
  const auto result =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const bool negative = text.front() == '-';
  const std::size_t ePos = text.find('e');
  char digits[24];
  std::size_t digitCount = 0;
  // Collects the digits without sign and point: 1234.5 arrives as 1.2345e+03 and leaves the digits
  // 12345 with exponent 3.
  for (std::size_t k = negative ? 1 : 0; k < ePos; ++k) {
    if (text[k] != '.') digits[digitCount++] = text[k];
  }
  int exponent = 0;
  // std::from_chars accepts a leading minus but no plus, so a plus is skipped.
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  if (negative) out += '-';
  const Float magnitude = std::fabs(value);
  // The limits are rounded to Float, so 1e-6f equals its limit and stays plain; compared as a
  // double it would fall just below.
  if (magnitude < static_cast<Float>(1e-6) || magnitude >= static_cast<Float>(1e21)) {
    out += digits[0];
    if (digitCount > 1) {
      out += '.';
      out.append(digits + 1, digitCount - 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    appendInteger(out, exponent < 0 ? -exponent : exponent);
    return true;
  }
  // The exponent places the point: 1.5e-04 gets three zeros after "0." and gives 0.00015; 1.5e+03
  // has two digits but needs four, so two zeros follow and give 1500; 12345 with exponent 3 splits
  // after four digits into 1234.5.
  const int count = static_cast<int>(digitCount);
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, digitCount);
  } else if (exponent + 1 >= count) {
    out.append(digits, digitCount);
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
  }
  return true;
}

// "___className" sorts before "___pointer", so the members come out in the same order as from the
// Object that toWire builds.
void appendReference(std::string& out, const ObjectProxy& proxy) {
  if (proxy.isNull()) {
    out += "null";
    return;
  }
  out += "{\"___className\":";
  appendString(out, proxy.className());
  out += ",\"___pointer\":";
  appendInteger(out, proxy.handle());
  out += '}';
}

bool appendValue(std::string& out, const Value& value);

// Visitor that appends the held kind to out. Only floating-point values can fail; arrays and
// objects pass that false up at once and leave out half written.
struct ValueWriter {
  std::string& out;

  bool operator()(std::monostate) const {
    out += "null";
    return true;
  }
  // bool is an integral type too; this non-template overload wins over the integer template below.
  bool operator()(bool b) const {
    out += b ? "true" : "false";
    return true;
  }
  bool operator()(Enum e) const {
    appendInteger(out, e.value);
    return true;
  }
  bool operator()(float f) const { return appendFloat(out, f); }
  bool operator()(double d) const { return appendFloat(out, d); }
  bool operator()(const std::string& text) const {
    appendString(out, text);
    return true;
  }
  bool operator()(const Bytes& bytes) const {
    out += '"';
    appendBase64(out, bytes);
    out += '"';
    return true;
  }
  bool operator()(const ObjectProxy& proxy) const {
    appendReference(out, proxy);
    return true;
  }
  bool operator()(const Array& array) const {
    out += '[';
    bool first = true;
    for (const Value& element : array) {
      if (!first) out += ',';
      first = false;
      if (!appendValue(out, element)) return false;
    }
    out += ']';
    return true;
  }
  bool operator()(const Object& object) const {
    // std::map keeps the keys in ascending byte order already.
    out += '{';
    bool first = true;
    for (const auto& [key, member] : object) {
      if (!first) out += ',';
      first = false;
      appendString(out, key);
      out += ':';
      if (!appendValue(out, member)) return false;
    }
    out += '}';
    return true;
  }
  bool operator()(const std::vector<std::string>& texts) const {
    out += '[';
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (k != 0) out += ',';
      appendString(out, texts[k]);
    }
    out += ']';
    return true;
  }
  template <class Integer>
    requires std::is_integral_v<Integer>
  bool operator()(const std::vector<Integer>& numbers) const {
    out += '[';
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      if (k != 0) out += ',';
      appendInteger(out, numbers[k]);
    }
    out += ']';
    return true;
  }
  template <class Integer>
    requires std::is_integral_v<Integer>
  bool operator()(Integer number) const {
    appendInteger(out, number);
    return true;
  }
};

bool appendValue(std::string& out, const Value& value) {
  return std::visit(ValueWriter{out}, variantOf(value));
}

}  // namespace

// On failure the partial text is dropped with out, so the caller gets a whole JSON text or
// nothing.
std::optional<std::string> writeJson(const Value& value) {
  std::string out;
  out.reserve(128);
  if (!appendValue(out, value)) return std::nullopt;
  return out;
}

}  // namespace vorn
