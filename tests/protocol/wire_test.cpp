// toWire, fromWire, handleFromNumber and the typed results.
#include "protocol/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "vorn/proxy_classes.h"

namespace vorn {
namespace {

// Checks the conversion between proxies and their wire form, an object with the members
// ___className and ___pointer. toWire replaces proxies inside a Value in place and fromWire turns
// such objects back, in memory or by way of JSON text. JSON numbers are read as doubles, so
// handles pass through handleFromNumber, whose results at and beyond the 64-bit limits are tested
// on their own. The last tests cover integerResult and objectResult, which accept a converted
// value or return an empty optional.
constexpr std::uint64_t kTwoPow63 = std::uint64_t{1} << 63;
// Also the handle that -1 maps to, since negative numbers keep their 64-bit two's complement bits.
constexpr std::uint64_t kMaxHandle = std::numeric_limits<std::uint64_t>::max();

// Builds the object toWire is expected to give. The handle stays a uint64_t here, while objects
// read from JSON hold a double, so this doesn't equal a parsed reference.
Value reference(const char* className, std::uint64_t handle) {
  return Object{{"___className", className}, {"___pointer", handle}};
}

// ---- toWire ---------------------------------------------------------------

TEST(ToWire, ProxiesBecomeReferencesAndNullProxiesNothing) {
  // Handle 0 still gives a full reference. The null proxy below turns into nothing, so after
  // conversion it can't be told apart from a plain null.
  Value proxy = makeProxy<qt::QWidget>(0);
  EXPECT_EQ(toWire(proxy), reference("widgets.QWidget", 0));

  Value null = Proxy<qt::QWidget>();
  EXPECT_TRUE(toWire(null).isNothing());

  Value nothing;
  EXPECT_TRUE(toWire(nothing).isNothing());
}

TEST(ToWire, ConvertsTheCallersArrayAndObjectInPlaceAndIsIdempotent) {
  Value message = Array{"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetCentralWidget",
                        makeProxy<qt::QMainWindow>(4200368),
                        Object{{"inner", Array{makeProxy<qt::QLabel>(7), Proxy<qt::QLabel>()}}}};
  Value& converted = toWire(message);
  // The returned reference is the caller's own Value, so a caller that needs the proxies
  // afterwards must copy the message first, as the round-trip test does.
  EXPECT_EQ(&converted, &message);

  const Value expected =
      Array{"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetCentralWidget",
            reference("widgets.QMainWindow", 4200368),
            Object{{"inner", Array{reference("widgets.QLabel", 7), Value()}}}};
  EXPECT_EQ(message, expected);
  // A second pass changes nothing, because the references are now plain objects and no proxy is
  // left to replace.
  EXPECT_EQ(toWire(message), expected);
}

TEST(ToWire, LeavesPlainValuesAndTypedArraysUnchanged) {
  const std::vector<Value> unchanged = {
      true, std::int8_t{-1}, std::uint64_t{5}, Enum{132}, 1.5f, 2.5, "text", Bytes{1, 2, 3},
      std::vector<std::int16_t>{1, -2}, std::vector<std::uint64_t>{kMaxHandle},
      std::vector<std::string>{"a", "b"}, Object{{"___className", "widgets.QLabel"}}};
  for (const Value& original : unchanged) {
    // toWire edits its argument, so it works on a copy and the original stays as the yardstick.
    Value copy = original;
    EXPECT_EQ(toWire(copy), original);
  }
}

// ---- fromWire -------------------------------------------------------------

Value readAndConvert(const std::string& text) {
  // Reads the text and converts it in one step. A parse failure is recorded, and the function goes
  // on to return nothing, so the caller's own check fails too instead of dereferencing an empty
  // optional.
  std::optional<Value> value = readJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  if (!value) return Value();
  return fromWire(*value);
}

TEST(FromWire, ReferenceBecomesProxyOfTheNamedKindInEitherMemberOrder) {
  for (const char* text : {R"({"___className":"widgets.QLabel","___pointer":4200368})",
                           R"({"___pointer":4200368,"___className":"widgets.QLabel"})"}) {
    const Value value = readAndConvert(text);
    const ObjectProxy* proxy = value.as<ObjectProxy>();
    ASSERT_NE(proxy, nullptr) << text;
    EXPECT_EQ(proxy->className(), "widgets.QLabel");
    EXPECT_EQ(proxy->handle(), 4200368u);
    EXPECT_EQ(*proxy, makeProxy<qt::QLabel>(4200368).object());
  }
}

// The two reference members decide the matter alone; "x" disappears with the object that held it.
TEST(FromWire, ExtraMembersOfAReferenceAreDropped) {
  const Value value = readAndConvert(R"({"___className":"widgets.QLabel","___pointer":7,"x":1})");
  EXPECT_EQ(value, Value(makeProxy<qt::QLabel>(7)));
}

TEST(FromWire, NestedReferencesAreReplacedWhereTheyStand) {
  const Value value = readAndConvert(R"([1,{"a":{"___className":"gui.QIcon","___pointer":9}}])");
  // Expects 1.0 and not 1, because numbers read from JSON are doubles and an int32_t would be a
  // different kind, hence unequal.
  EXPECT_EQ(value, Value(Array{1.0, Object{{"a", makeProxy<qt::QIcon>(9)}}}));
}

TEST(FromWire, ObjectsThatAreNoReferenceStayObjects) {
  struct Case {
    const char* text;
    Value expected;
  };
  // An object becomes a proxy when ___className is text naming a known kind and ___pointer is a
  // number. Each row breaks one condition: a member is missing, the class is unknown or lacks its
  // module, the handle is text or null, or the name is a number. The object then survives with its
  // members intact.
  const std::vector<Case> cases = {
      {R"({"___pointer":5})", Object{{"___pointer", 5.0}}},
      {R"({"___className":"widgets.QLabel"})", Object{{"___className", "widgets.QLabel"}}},
      {R"({"___className":"widgets.QNoSuchThing","___pointer":5})",
       Object{{"___className", "widgets.QNoSuchThing"}, {"___pointer", 5.0}}},
      {R"({"___className":"QLabel","___pointer":5})",
       Object{{"___className", "QLabel"}, {"___pointer", 5.0}}},
      {R"({"___className":"widgets.QLabel","___pointer":"5"})",
       Object{{"___className", "widgets.QLabel"}, {"___pointer", "5"}}},
      {R"({"___className":"widgets.QLabel","___pointer":null})",
       Object{{"___className", "widgets.QLabel"}, {"___pointer", Value()}}},
      {R"({"___className":7,"___pointer":5})", Object{{"___className", 7.0}, {"___pointer", 5.0}}},
      // Members of an object that is no reference are still converted.
      {R"({"___pointer":1,"o":{"___className":"gui.QIcon","___pointer":2}})",
       Object{{"___pointer", 1.0}, {"o", makeProxy<qt::QIcon>(2)}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAndConvert(c.text), c.expected) << c.text;
  }
}

TEST(FromWire, PlainValuesStayAsTheyAre) {
  EXPECT_TRUE(readAndConvert("null").isNothing());
  EXPECT_EQ(readAndConvert("2.5"), Value(2.5));
  EXPECT_EQ(readAndConvert(R"("t")"), Value("t"));
  EXPECT_EQ(readAndConvert("[true,[]]"), Value(Array{true, Array{}}));
}

TEST(FromWire, PointerNumbersGoThroughHandleFromNumber) {
  struct Case {
    const char* pointer;
    std::uint64_t handle;
  };
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so it has already been rounded to
  // 2^53 when it arrives. 18446744073709551616 is 2^64, out of range, and ends up as 2^63. Handles
  // above 2^53 may therefore change on their way through JSON.
  for (const Case& c : {Case{"9007199254740993", 9007199254740992u},
                        Case{"18446744073709551616", kTwoPow63}, Case{"-1", kMaxHandle},
                        Case{"2.9", 2}, Case{"0", 0}}) {
    // The number is spliced in as text so that it takes the reader's own path to a double,
    // rounding included.
    const Value value = readAndConvert(std::string(R"({"___className":"widgets.QWidget","___pointer":)") +
                                       c.pointer + "}");
    const ObjectProxy* proxy = value.as<ObjectProxy>();
    ASSERT_NE(proxy, nullptr) << c.pointer;
    EXPECT_EQ(proxy->handle(), c.handle) << c.pointer;
  }
}

TEST(FromWire, UndoesToWireExactly) {
  Value value = Array{makeProxy<qt::QPushButton>(kMaxHandle), makeProxy<qt::QWidget>(0)};
  const Value original = value;
  // No text is involved, so the handle stays a uint64_t throughout and even the largest one comes
  // back unchanged.
  EXPECT_EQ(fromWire(toWire(value)), original);

  // A fresh copy, although value already holds proxies again, so that this half doesn't depend on
  // the first one.
  Value viaText = original;
  std::optional<Value> read = readJson(writeJson(toWire(viaText)).value());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(fromWire(*read),
            Value(Array{makeProxy<qt::QPushButton>(kTwoPow63), makeProxy<qt::QWidget>(0)}))
      << "2^64-1 arrives as the double 2^64, which maps to 2^63";
}

// ---- handleFromNumber -----------------------------------------------------

struct HandleCase {
  double number;
  std::uint64_t handle;
};

// Prints the number instead of the struct's raw bytes when a row fails.
void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.number; }

class HandleFromNumberTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleFromNumberTest, MapsNumberToHandle) {
  // Fractions are cut towards zero: -2.9 becomes -2, whose 64-bit pattern is 2^64 - 2, or
  // kMaxHandle - 1. Numbers from 2^63 up to just below 2^64 keep their value. NaN, the infinities
  // and anything from 2^64 up or below -2^63 all land on 2^63, so several bad inputs share one
  // handle.
  EXPECT_EQ(handleFromNumber(GetParam().number), GetParam().handle) << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, HandleFromNumberTest,
    ::testing::Values(
        HandleCase{0.0, 0}, HandleCase{-0.0, 0}, HandleCase{1.0, 1}, HandleCase{2.9, 2},
        HandleCase{-0.5, 0}, HandleCase{-1.0, kMaxHandle}, HandleCase{-2.9, kMaxHandle - 1},
        HandleCase{4200368.0, 4200368}, HandleCase{9007199254740992.0, 9007199254740992u},
        HandleCase{9223372036854774784.0, 9223372036854774784u},  // largest double below 2^63
        HandleCase{9223372036854775808.0, kTwoPow63},
        HandleCase{9223372036854777856.0, 9223372036854777856u},   // 2^63 + 2048
        HandleCase{18446744073709549568.0, 18446744073709549568u},  // largest double below 2^64
        HandleCase{18446744073709551616.0, kTwoPow63},              // 2^64
        HandleCase{1e300, kTwoPow63},
        HandleCase{-9223372036854775808.0, kTwoPow63},  // -2^63: the bits of INT64_MIN
        HandleCase{-9223372036854777856.0, kTwoPow63},  // below -2^63
        HandleCase{-1e300, kTwoPow63},
        HandleCase{std::numeric_limits<double>::infinity(), kTwoPow63},
        HandleCase{-std::numeric_limits<double>::infinity(), kTwoPow63},
        HandleCase{std::numeric_limits<double>::quiet_NaN(), kTwoPow63}));

// ---- typed results --------------------------------------------------------

struct IntegerCase {
  const char* name;
  Value value;
  // Empty means refused. A result of 0 is different from that, as the negative_zero row shows.
  std::optional<std::int64_t> expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IntegerResultTest : public ::testing::TestWithParam<IntegerCase> {};

// The range includes -2^63 and excludes 2^63, so the largest double accepted is
// 9223372036854774784. Fractions are cut towards zero, 3.9 to 3 and -3.9 to -3. Out-of-range
// numbers are refused here, whereas handleFromNumber maps them to 2^63. Text such as "3" isn't
// parsed, and a boolean doesn't count as a number.
TEST_P(IntegerResultTest, TruncatesNumbersAndRefusesTheRest) {
  EXPECT_EQ(integerResult(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IntegerResultTest,
    ::testing::Values(
        IntegerCase{"one", 1.0, 1}, IntegerCase{"positive_fraction", 3.9, 3},
        IntegerCase{"negative_fraction", -3.9, -3}, IntegerCase{"exec_2_7", 2.7, 2},
        IntegerCase{"exec_minus_2_7", -2.7, -2}, IntegerCase{"negative_zero", -0.0, 0},
        IntegerCase{"lowest", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        IntegerCase{"largest_below_2_63", 9223372036854774784.0, 9223372036854774784},
        IntegerCase{"two_to_63", 9223372036854775808.0, std::nullopt},
        IntegerCase{"below_lowest", -9223372036854777856.0, std::nullopt},
        IntegerCase{"nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        IntegerCase{"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        IntegerCase{"int64", std::int64_t{-5}, -5},
        IntegerCase{"uint64_too_large", kMaxHandle, std::nullopt},
        IntegerCase{"nothing", Value(), std::nullopt}, IntegerCase{"text", "3", std::nullopt},
        IntegerCase{"boolean", true, std::nullopt},
        IntegerCase{"array", Array{1.0}, std::nullopt}),
    [](const ::testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

// Compares the class the proxy was made as, with no regard to inheritance. This is stricter than
// Proxy::fits, which accepts derived kinds.
TEST(ObjectResult, OnlyAProxyMadeAsExactlyTheClassCounts) {
  const Value window = makeProxy<qt::QMainWindow>(4);
  const std::optional<Proxy<qt::QMainWindow>> exact = objectResult<qt::QMainWindow>(window);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->handle(), 4u);
  EXPECT_EQ(exact->className(), "widgets.QMainWindow");

  // A QMainWindow is a QWidget, yet it is refused, so callers must ask for the exact class that
  // the result was made as.
  EXPECT_FALSE(objectResult<qt::QWidget>(window).has_value()) << "a derived kind does not count";
  EXPECT_FALSE(objectResult<qt::QDialog>(window).has_value());
  EXPECT_FALSE(objectResult<qt::QMainWindow>(Value(makeProxy<qt::QWidget>(4))).has_value())
      << "a base kind does not count";
  EXPECT_FALSE(objectResult<qt::QMainWindow>(Value(Proxy<qt::QMainWindow>())).has_value());
  EXPECT_FALSE(objectResult<qt::QMainWindow>(Value()).has_value());
  // A reference that is still a plain object is refused too, so fromWire has to run before
  // objectResult.
  EXPECT_FALSE(objectResult<qt::QMainWindow>(reference("widgets.QMainWindow", 4)).has_value());
}

}  // namespace
}  // namespace vorn
