// Base64 both ways: the padded standard alphabet, and every text that is not
// exactly such a form refused as a whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/base64.h"

namespace vorn {
namespace {

std::string encoded(const Bytes& bytes) {
  std::string text = "kept:";
  appendBase64(text, bytes);
  return text;
}

TEST(Base64Test, KnownFormsDecodeToTheirBytesAndEncodeBack) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"AQID", {1, 2, 3}},
      {"+/8=", {0xFB, 0xFF}},
      {"/w==", {0xFF}},
      {"Zm9vYmFy", {'f', 'o', 'o', 'b', 'a', 'r'}},
      {"Zm9vYg==", {'f', 'o', 'o', 'b'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fromBase64(c.text), std::optional<Bytes>(c.bytes)) << c.text;
    EXPECT_EQ(encoded(c.bytes), std::string("kept:") + c.text) << "appended after what was there";
  }
}

TEST(Base64Test, EveryByteValueAndLengthRoundTrips) {
  for (std::size_t length = 0; length <= 7; ++length) {
    Bytes bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(37 * i + 250));
    std::string text;
    appendBase64(text, bytes);
    EXPECT_EQ(text.size() % 4, 0u) << length;
    EXPECT_EQ(fromBase64(text), std::optional<Bytes>(bytes)) << text;
  }
  Bytes all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<std::uint8_t>(value));
  std::string text;
  appendBase64(text, all);
  EXPECT_EQ(fromBase64(text), std::optional<Bytes>(all));
}

TEST(Base64Test, MalformedTextIsRefusedWhole) {
  const char* malformed[] = {
      "A",         // not a multiple of four
      "AQI",       //
      "AQIDA",     //
      "AQI!",      // outside the alphabet
      "AQ-_",      // the URL-safe alphabet is another form
      "AQ\nD",     // no white space
      "A===",      // at most two padding digits
      "=AAA",      //
      "AA=A",      // nothing after padding
      "AA==AAAA",  // padding only in the last group
  };
  for (const char* text : malformed) EXPECT_EQ(fromBase64(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vorn
