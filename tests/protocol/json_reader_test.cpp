// The JSON reader: numbers as doubles, last key wins, exactly one text.
#include "protocol/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Pins down what readJson accepts and the Value it builds, since it gives either one complete
// value or nothing. Number cases run through a parameterised test, while the other accepted forms
// are compared with Values built by hand. Refused texts share one list, and generated nesting
// probes both sides of kMaxJsonDepth.
struct NumberCase {
  const char* text;
  double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Failures then show the JSON text instead of the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, EveryNumberIsADouble) {
  const std::optional<Value> value = readJson(GetParam().text);
  ASSERT_TRUE(value.has_value()) << GetParam().text;
  // as gives a null pointer when the value holds another type, so this also proves that whole
  // numbers such as 7 are not kept as integers.
  const double* number = value->as<double>();
  ASSERT_NE(number, nullptr) << GetParam().text;
  EXPECT_EQ(*number, GetParam().expected) << GetParam().text;
  // -0.0 == 0.0 is true, so only the sign bit shows that the minus was kept.
  EXPECT_EQ(std::signbit(*number), std::signbit(GetParam().expected)) << GetParam().text;
}

// Integers beyond 2^53 round to the nearest double: 9007199254740993 is 2^53 + 1 and becomes 2^53,
// and 18446744073709551615 becomes 2^64. The last two cases are the largest finite double and the
// smallest one above zero.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumberTest,
    ::testing::Values(NumberCase{"0", 0.0}, NumberCase{"7", 7.0}, NumberCase{"-1", -1.0},
                      NumberCase{"2.9", 2.9}, NumberCase{"-0.0", -0.0}, NumberCase{"1e3", 1000.0},
                      NumberCase{"1.5E-7", 1.5e-7}, NumberCase{"4200368", 4200368.0},
                      NumberCase{"9007199254740992", 9007199254740992.0},
                      NumberCase{"9007199254740993", 9007199254740992.0},
                      NumberCase{"9223372036854775807", 9223372036854775808.0},
                      NumberCase{"-9223372036854775808", -9223372036854775808.0},
                      NumberCase{"-9223372036854775809", -9223372036854775808.0},
                      NumberCase{"18446744073709551615", 18446744073709551616.0},
                      NumberCase{"18446744073709551616", 18446744073709551616.0},
                      NumberCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      NumberCase{"-123456789012345678901234567890", -1.2345678901234568e29},
                      NumberCase{"1.7976931348623157e308", 1.7976931348623157e308},
                      NumberCase{"5e-324", 5e-324}));

TEST(ReadJson, LiteralsTextsAndContainers) {
  EXPECT_EQ(readJson("null"), Value());
  EXPECT_EQ(readJson("true"), Value(true));
  EXPECT_EQ(readJson("false"), Value(false));
  EXPECT_EQ(readJson(R"("a\"\\\/\n\u00e9\ud83d\ude00")"), Value("a\"\\/\n\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_EQ(readJson("[]"), Value(Array{}));
  EXPECT_EQ(readJson("{}"), Value(Object{}));
  EXPECT_EQ(readJson(R"([1,"x",[null,{"k":true}]])"),
            Value(Array{1.0, "x", Array{Value(), Object{{"k", true}}}}));
  EXPECT_EQ(readJson(R"(["___block","p"])"), Value(Array{"___block", "p"}));
}

TEST(ReadJson, RepeatedKeyKeepsItsLastValue) {
  EXPECT_EQ(readJson(R"({"a":1,"b":2,"a":3})"), Value(Object{{"a", 3.0}, {"b", 2.0}}));
  // The later value replaces the earlier one entirely, even across types; nothing is merged.
  EXPECT_EQ(readJson(R"({"a":{"x":1},"a":[2]})"), Value(Object{{"a", Array{2.0}}}));
  // A final null is a value like the others: it overwrites the 1 and the key stays.
  EXPECT_EQ(readJson(R"([{"a":1,"a":null}])"), Value(Array{Object{{"a", Value()}}}));
}

TEST(ReadJson, WhiteSpaceAroundOneTextIsAllowed) {
  EXPECT_EQ(readJson(" \t\r\n[ 1 , 2 ]\n "), Value(Array{1.0, 2.0}));
  EXPECT_EQ(readJson("\n7\n"), Value(7.0));
}

TEST(ReadJson, AnythingButExactlyOneTextGivesNothing) {
  // 1e400 is well formed but exceeds the range of a double. The byte cases are invalid UTF-8: FF
  // never occurs, C0 AF is an overlong slash, and ED A0 80 encodes a surrogate. Strings with a
  // zero byte are given their length, as the constructor would otherwise stop at that byte and
  // test a shorter text.
  const std::vector<std::string> refused = {
      "",
      "   ",
      "5 6",
      "[1] [2]",
      "[1]]",
      "{}x",
      "[1,",
      "[1,]",
      R"({"a":1,})",
      R"({"a" 1})",
      "{a:1}",
      "'a'",
      R"("unterminated)",
      "tru",
      "nul",
      "NaN",
      "Infinity",
      "-",
      "01",
      "1.",
      ".5",
      "+1",
      "0x10",
      "1e400",
      "/* comment */ 1",
      "1 // comment",
      "\xEF\xBB\xBF" "1",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      R"("\ud800")",
      R"("\x41")",
      "\"tab\there\"",
      std::string("\"a\0b\"", 5),
      std::string("1\0", 2),
      std::string("[1]\0[2]", 7),
      std::string("\0", 1),
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(readJson(text).has_value()) << "text: " << text;
  }
}

// The innermost pair counts as a level: depth 2 gives [[]].
std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Only the objects count towards the depth, not the number inside: depth 1 gives {"k":1}.
std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"k":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(ReadJson, NestingUpToTheLimitIsReadAndDeeperIsRefused) {
  const std::optional<Value> deepest = readJson(nestedArrays(kMaxJsonDepth));
  ASSERT_TRUE(deepest.has_value());
  const Value* inner = &*deepest;
  // Takes kMaxJsonDepth - 1 steps inwards, since the outermost array is already level one, and so
  // ends on the empty innermost array. The pointer looks into deepest, which must stay alive and
  // unchanged meanwhile.
  for (int level = 1; level < kMaxJsonDepth; ++level) {
    const Array* array = inner->as<Array>();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->size(), 1u);
    inner = &array->front();
  }
  EXPECT_EQ(*inner, Value(Array{}));

  EXPECT_TRUE(readJson(nestedObjects(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(readJson(nestedArrays(kMaxJsonDepth + 1)).has_value());
  EXPECT_FALSE(readJson(nestedObjects(kMaxJsonDepth + 1)).has_value());
  // Far deeper input is refused quickly, without exhausting the stack.
  EXPECT_FALSE(readJson(std::string(1000000, '[')).has_value());
  // These brackets balance, so unlike the unclosed run above, depth is the only ground for
  // refusing them.
  EXPECT_FALSE(readJson(nestedArrays(200000)).has_value());
}

}  // namespace
}  // namespace vorn
