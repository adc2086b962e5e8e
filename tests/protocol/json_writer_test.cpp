// The JSON writer: compact text, byte for byte.
#include "protocol/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vorn/proxy_classes.h"
#include "protocol/wire.h"

namespace vorn {
namespace {

// Pins the exact bytes that writeJson produces. A table pairs each Value with its expected text,
// and one parameterised test runs once per row, covering call messages, scalars, text escapes,
// malformed UTF-8, number notation, byte arrays and nested containers. Separate tests cover values
// that give no text, because a NaN or an infinity sits somewhere inside, and the longer path where
// toWire first turns proxies into plain references. The table hands proxies to the writer
// unconverted, so both routes must give the same reference text.
struct WriteCase {
  // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
  // letters, digits and underscores alone.
  const char* name;
  // The C++ type written in a row picks the stored kind and so the digits. 1.0f / 3.0f stays a
  // float and needs just "0.33333334", while 1.0 / 3.0 is a double and needs "0.3333333333333333".
  Value value;
  // Compared byte for byte. In raw literals a backslash is an output byte; rows whose bytes pass
  // through unescaped use ordinary literals with \x escapes. For doubles the notation changes at
  // two edges: 1e-6 is still "0.000001" but 1e-7 is "1e-7", and 999999999999999900000 is still
  // plain but 1e21 is "1e+21".
  std::string expected;
};

// Takes the size explicitly because building a string from a bare pointer stops at the first zero
// byte, which would leave the row starting with \x00 empty.
std::string bytesOf(const char* text, std::size_t size) { return std::string(text, size); }

// Wraps the elements in an Array even when there is one of them, so a lone null proxy is written
// as "[null]" and not as "null".
Value message(std::initializer_list<Value> elements) { return Value(Array(elements)); }

// The function-local static is built on the first call, so the rows don't depend on the
// initialisation order of globals. Bytes are written as padded base64: FB FF splits into the
// six-bit groups 62, 63 and 60, giving "+/8=". A vector of int8_t is a different kind and stays a
// list of numbers. Object keys come out in byte order, so "B" precedes "a" and a two-byte UTF-8
// key follows "z".
const std::vector<WriteCase>& writeCases() {
  static const std::vector<WriteCase> cases = {
      // Call messages as the toolkit operations build them.
      {"constructor_with_text_null_parent_and_flags",
       message({"", "", "widgets.NewQLabel2", "", "Clicked: 0", nullptr, std::int64_t{0}}),
       R"(["","","widgets.NewQLabel2","","Clicked: 0",null,0])"},
      {"static_function_without_arguments", message({"", "", "core.QCoreApplication_Instance", ""}),
       R"(["","","core.QCoreApplication_Instance",""])"},
      {"method_with_object_argument",
       message({"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetCentralWidget",
                makeProxy<qt::QWidget>(4200368)}),
       R"(["",4200112,"widgets.QMainWindow","SetCentralWidget",{"___className":"widgets.QWidget","___pointer":4200368}])"},
      {"method_declared_by_base",
       message({"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetWindowTitle", "Vorn Qt Example"}),
       R"(["",4200112,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])"},
      {"method_with_enumeration",
       message({"", std::uint64_t{4200368}, "widgets.QLabel", "SetAlignment", Enum{132}}),
       R"(["",4200368,"widgets.QLabel","SetAlignment",132])"},
      {"return_message_without_result", message({"___return", ""}), R"(["___return",""])"},
      {"return_message_with_label_result",
       message({"___return", R"({"___className":"widgets.QLabel","___pointer":4200368})"}),
       R"(["___return","{\"___className\":\"widgets.QLabel\",\"___pointer\":4200368}"])"},
      {"null_proxy_is_null", message({Proxy<qt::QWidget>()}), "[null]"},
      {"proxy_with_handle_zero", makeProxy<qt::QWidget>(0),
       R"({"___className":"widgets.QWidget","___pointer":0})"},
      {"proxy_with_largest_handle", makeProxy<qt::QLabel>(std::numeric_limits<std::uint64_t>::max()),
       R"({"___className":"widgets.QLabel","___pointer":18446744073709551615})"},

      // Plain values.
      {"nothing", Value(), "null"},
      {"true", true, "true"},
      {"false", false, "false"},
      {"int8_min", std::int8_t{-128}, "-128"},
      {"uint8_max", std::uint8_t{255}, "255"},
      {"int16", std::int16_t{-300}, "-300"},
      {"uint16", std::uint16_t{65535}, "65535"},
      {"int32", std::int32_t{-2147483647 - 1}, "-2147483648"},
      {"uint32", std::uint32_t{4294967295u}, "4294967295"},
      {"int64_min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {"uint64_max", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {"negative_enum", Enum{-1}, "-1"},

      // Texts and their escapes.
      {"empty_text", "", R"("")"},
      {"quote_and_backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named_control_escapes", "\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {"other_controls_lower_hex", bytesOf("\x00\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"delete_is_plain", "\x7f", "\"\x7f\""},
      {"html_characters", "<b> & </b>", R"("\u003cb\u003e \u0026 \u003c/b\u003e")"},
      {"line_and_paragraph_separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
      {"neighbours_of_separators_are_plain", "\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
      {"two_byte_utf8", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"three_byte_utf8_and_replacement_char", "\xE2\x82\xAC\xEF\xBF\xBD", "\"\xE2\x82\xAC\xEF\xBF\xBD\""},
      {"four_byte_utf8", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"largest_code_point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"lone_continuation_byte", "a\x80z", R"("a\ufffdz")"},
      {"byte_ff", "\xFF", R"("\ufffd")"},
      {"overlong_two_byte", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"overlong_c1", "\xC1\xBF", R"("\ufffd\ufffd")"},
      {"overlong_three_byte", "\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},
      {"overlong_four_byte", "\xF0\x8F\xBF\xBF", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"surrogate_d800", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"surrogate_dfff", "\xED\xBF\xBF", R"("\ufffd\ufffd\ufffd")"},
      {"last_before_surrogates", "\xED\x9F\xBF", "\"\xED\x9F\xBF\""},
      {"above_10ffff", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"lead_f5", "\xF5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"truncated_at_end", "\xE2\x82", R"("\ufffd\ufffd")"},
      {"truncated_before_ascii", "\xF0\x9F\x98" "a", R"("\ufffd\ufffd\ufffda")"},
      {"truncated_then_valid", "\xC3\xC3\xA9", "\"\\ufffd\xC3\xA9\""},

      // Floating-point numbers.
      {"zero", 0.0, "0"},
      {"negative_zero", -0.0, "-0"},
      {"negative_zero_float", -0.0f, "-0"},
      {"hundred", 100.0, "100"},
      {"negative_fraction", -2.5, "-2.5"},
      {"tenth", 0.1, "0.1"},
      {"third", 1.0 / 3.0, "0.3333333333333333"},
      {"float_tenth_as_float", 0.1f, "0.1"},
      {"float_third_as_float", 1.0f / 3.0f, "0.33333334"},
      {"float_large_integer", 16777216.0f, "16777216"},
      {"one_millionth_plain", 1e-6, "0.000001"},
      {"float_one_millionth_plain", 1e-6f, "0.000001"},
      {"below_one_millionth", 1e-7, "1e-7"},
      {"small_with_fraction", 1.5e-7, "1.5e-7"},
      {"negative_small", -1.5e-7, "-1.5e-7"},
      {"smallest_subnormal", 5e-324, "5e-324"},
      {"large_plain", 123456789012345680000.0, "123456789012345680000"},
      {"largest_below_1e21", 999999999999999900000.0, "999999999999999900000"},
      {"one_e21", 1e21, "1e+21"},
      {"negative_large", -1.25e22, "-1.25e+22"},
      {"largest_double", 1.7976931348623157e308, "1.7976931348623157e+308"},
      {"largest_float", 3.4028235e38f, "3.4028235e+38"},
      {"plain_with_fraction", 123.456, "123.456"},
      {"two_to_53_plus_two", 9007199254740994.0, "9007199254740994"},

      // Byte arrays and typed arrays.
      {"bytes_1_2_3", Bytes{1, 2, 3}, R"("AQID")"},
      {"empty_bytes", Bytes{}, R"("")"},
      {"bytes_one_padding", Bytes{0xFB, 0xFF}, R"("+/8=")"},
      {"bytes_two_paddings", Bytes{0xFF}, R"("/w==")"},
      {"bytes_foobar", Bytes{'f', 'o', 'o', 'b', 'a', 'r'}, R"("Zm9vYmFy")"},
      {"int16_array", std::vector<std::int16_t>{1, -2}, "[1,-2]"},
      {"int8_array_as_numbers", std::vector<std::int8_t>{-1, 65}, "[-1,65]"},
      {"int32_array", std::vector<std::int32_t>{7}, "[7]"},
      {"int64_array", std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min()},
       "[-9223372036854775808]"},
      {"uint16_array", std::vector<std::uint16_t>{0, 65535}, "[0,65535]"},
      {"uint32_array", std::vector<std::uint32_t>{4294967295u}, "[4294967295]"},
      {"uint64_array", std::vector<std::uint64_t>{std::numeric_limits<std::uint64_t>::max()},
       "[18446744073709551615]"},
      {"empty_typed_array", std::vector<std::int32_t>{}, "[]"},
      {"text_array", std::vector<std::string>{"a", "<", ""}, R"(["a","\u003c",""])"},

      // Mixed arrays and objects.
      {"empty_array", Array{}, "[]"},
      {"empty_object", Object{}, "{}"},
      {"keys_b_and_a", Object{{"b", 1.0}, {"a", 2.0}}, R"({"a":2,"b":1})"},
      {"keys_in_byte_order", Object{{"\xC3\xA9", 1.0}, {"z", 2.0}, {"a", 3.0}, {"B", 4.0}},
       "{\"B\":4,\"a\":3,\"z\":2,\"\xC3\xA9\":1}"},
      {"keys_are_escaped", Object{{"<\"", true}}, R"({"\u003c\"":true})"},
      {"nested", Array{Object{{"x", Array{Value(), 1.5, "t"}}}, Array{}},
       R"([{"x":[null,1.5,"t"]},[]])"},
  };
  return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase. Failures then show the row's name instead of a dump of the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteJsonTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteJsonTest, WritesExactBytes) {
  const WriteCase& c = GetParam();
  // writeJson reports failure through an empty optional, so the assertion below has to stop the
  // test before the dereference.
  const std::optional<std::string> written = writeJson(c.value);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, c.expected);
}

// Expands the table into one test per row, so one wrong row fails by itself and can be run alone
// by its name.
INSTANTIATE_TEST_SUITE_P(Vectors, WriteJsonTest, ::testing::ValuesIn(writeCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

// JSON has no spelling for NaN or infinity. One such number at any depth makes the whole result
// empty; there is no partial text and no null in its place.
TEST(WriteJsonFailure, NanOrInfinityAnywhereMakesTheValueUnwritable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The float rows stand beside the double rows because the two are separate stored kinds. The
  // nested rows check that the failure travels up through arrays and objects, even when writable
  // elements come before or after the bad one.
  const std::vector<Value> unwritable = {
      nan,
      inf,
      -inf,
      std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(),
      Array{"", 1.0, nan},
      Object{{"a", 1.0}, {"b", Array{Object{{"deep", -inf}}}}},
      Array{Array{Array{std::numeric_limits<float>::infinity()}}, "after"},
  };
  for (const Value& value : unwritable) {
    EXPECT_FALSE(writeJson(value).has_value());
  }
}

TEST(WriteJsonWire, ConvertedMessageWithProxiesMatchesTheWorkedExample) {
  // Not const, because toWire converts the message it is given in place.
  Value call = message({"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetCentralWidget",
                        makeProxy<qt::QWidget>(4200368), Proxy<qt::QWidget>()});
  const std::optional<std::string> written = writeJson(toWire(call));
  ASSERT_TRUE(written.has_value());
  // The two raw literals are joined into one string by the compiler, so there is no line break in
  // the expected text. The null proxy at the end becomes null.
  EXPECT_EQ(*written,
            R"(["",4200112,"widgets.QMainWindow","SetCentralWidget",)"
            R"({"___className":"widgets.QWidget","___pointer":4200368},null])");
}

TEST(WriteJsonWire, ResultTextTravelsAsJsonInsideJson) {
  Value result = makeProxy<qt::QLabel>(4200368);
  const std::optional<std::string> inner = writeJson(toWire(result));
  ASSERT_TRUE(inner.has_value());
  // The inner JSON goes in as ordinary text, so its quotes are escaped once more. A receiver has
  // to parse twice: first the message, then its second element.
  const std::optional<std::string> outer = writeJson(message({"___return", *inner}));
  ASSERT_TRUE(outer.has_value());
  EXPECT_EQ(*outer, R"(["___return","{\"___className\":\"widgets.QLabel\",\"___pointer\":4200368}"])");
}

}  // namespace
}  // namespace vorn
