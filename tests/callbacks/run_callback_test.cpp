// runCallback: the argument conversion table, result texts, and requests that
// break the rules.
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "callbacks/callback_registry.h"
#include "vorn/proxy_classes.h"
#include "protocol/proxy_registry.h"
#include "callbacks/run_callback.h"
#include "support/console_capture.h"

namespace vorn {
namespace {

using test::ConsoleCapture;

// Builds the expected proxies from the same kind table that runCallback's arguments go through. An
// unknown name fails the expectation but doesn't stop the test, so the pointer is checked again
// before use.
ObjectProxy proxyOf(std::string_view wireName, std::uint64_t handle) {
  const ProxyKind* kind = findProxyKind(wireName);
  EXPECT_NE(kind, nullptr) << wireName;
  return kind ? kind->makeProxy(handle) : ObjectProxy();
}

// Every kind but Proxy goes without a ProxyKind, hence the null pointer.
ParamType kind(ParamKind k) { return ParamType{k, nullptr}; }
// A proxy parameter also needs to know which class it takes; the tables use this to pair a proxy
// with its own class, a base, a derived or an unrelated one.
ParamType proxyParam(std::string_view wireName) {
  return ParamType{ParamKind::Proxy, findProxyKind(wireName)};
}

TEST(ConvertCallbackArgumentTest, AcceptsThePairingsOfTheTable) {
  struct Case {
    const char* what;
    Value argument;
    ParamType type;
    Value expected;
  };
  // Numbers arrive as doubles. For an integer parameter the fraction is cut off towards zero
  // before the range counts, so 127.9 still fits int8 as 127, -128.9 as -128, and -0.5 is an
  // acceptable unsigned 0. 18446744073709549568 is the largest double below 2^64. Text is UTF-8:
  // "é" becomes the two bytes C3 A9, but a single code point. A proxy passed for a base class
  // keeps its own class.
  const std::vector<Case> cases = {
      {"true for bool", true, kind(ParamKind::Bool), true},
      {"false for bool", false, kind(ParamKind::Bool), false},
      {"3.9 truncated", 3.9, kind(ParamKind::Int32), std::int32_t{3}},
      {"-3.9 truncated", -3.9, kind(ParamKind::Int32), std::int32_t{-3}},
      {"7.0 for int64", 7.0, kind(ParamKind::Int64), std::int64_t{7}},
      {"int8 top", 127.9, kind(ParamKind::Int8), std::int8_t{127}},
      {"int8 bottom", -128.9, kind(ParamKind::Int8), std::int8_t{-128}},
      {"int16", -300.0, kind(ParamKind::Int16), std::int16_t{-300}},
      {"uint8 top", 255.0, kind(ParamKind::Uint8), std::uint8_t{255}},
      {"uint16", 65535.0, kind(ParamKind::Uint16), std::uint16_t{65535}},
      {"uint32", 4294967295.0, kind(ParamKind::Uint32), std::uint32_t{4294967295u}},
      {"-0.5 is 0 unsigned", -0.5, kind(ParamKind::Uint32), std::uint32_t{0}},
      {"int64 bottom", -9223372036854775808.0, kind(ParamKind::Int64),
       std::numeric_limits<std::int64_t>::min()},
      {"uint64 near top", 18446744073709549568.0, kind(ParamKind::Uint64),
       std::uint64_t{18446744073709549568u}},
      {"float rounded", 0.1, kind(ParamKind::Float32), 0.1f},
      {"double kept", 0.1, kind(ParamKind::Float64), 0.1},
      {"text", "héllo", kind(ParamKind::Text), "héllo"},
      {"text to bytes", "é", kind(ParamKind::Bytes), Bytes{0xC3, 0xA9}},
      {"text to code points", "aé😀", kind(ParamKind::CodePoints),
       std::vector<std::uint32_t>{0x61, 0xE9, 0x1F600}},
      {"empty text to code points", "", kind(ParamKind::CodePoints), std::vector<std::uint32_t>{}},
      {"proxy for its own kind", proxyOf("widgets.QPushButton", 9),
       proxyParam("widgets.QPushButton"), proxyOf("widgets.QPushButton", 9)},
      {"proxy for a base", proxyOf("widgets.QPushButton", 9), proxyParam("core.QObject"),
       proxyOf("widgets.QPushButton", 9)},
      {"array", Array{1.0, "x"}, kind(ParamKind::Array), Array{1.0, "x"}},
      {"object", Object{{"a", 1.0}}, kind(ParamKind::Object), Object{{"a", 1.0}}},
      {"number for any", 7.0, kind(ParamKind::Any), 7.0},
      {"proxy for any", proxyOf("gui.QIcon", 3), kind(ParamKind::Any), proxyOf("gui.QIcon", 3)},
  };
  for (const Case& c : cases) {
    const std::optional<Value> converted = convertCallbackArgument(c.argument, c.type);
    // Asserted, because the comparison below dereferences the optional.
    ASSERT_TRUE(converted.has_value()) << c.what;
    EXPECT_EQ(*converted, c.expected) << c.what;
  }
}

TEST(ConvertCallbackArgumentTest, RefusesEveryOtherPairing) {
  struct Case {
    const char* what;
    Value argument;
    ParamType type;
  };
  // The integer cases are the first whole numbers outside each range. 2^63 and 2^64 are exact
  // doubles while the largest int64 and uint64 are not, so a range check against those maxima
  // turned into doubles would let them in. 1e39 is beyond the largest float, about 3.4e38. Nothing
  // is converted between booleans, numbers and text. A proxy goes to a base class but not to a
  // derived one, and null is refused even where any value is taken.
  const std::vector<Case> cases = {
      {"0 for bool", 0.0, kind(ParamKind::Bool)},
      {"1 for bool", 1.0, kind(ParamKind::Bool)},
      {"text for bool", "true", kind(ParamKind::Bool)},
      {"bool for int", true, kind(ParamKind::Int32)},
      {"text 7 for int", "7", kind(ParamKind::Int32)},
      {"int8 overflow", 128.0, kind(ParamKind::Int8)},
      {"int8 underflow", -129.0, kind(ParamKind::Int8)},
      {"uint8 overflow", 256.0, kind(ParamKind::Uint8)},
      {"negative unsigned", -1.0, kind(ParamKind::Uint64)},
      {"int32 overflow", 2147483648.0, kind(ParamKind::Int32)},
      {"2^63 for int64", 9223372036854775808.0, kind(ParamKind::Int64)},
      {"2^64 for uint64", 18446744073709551616.0, kind(ParamKind::Uint64)},
      {"beyond float", 1e39, kind(ParamKind::Float32)},
      {"number for text", 7.0, kind(ParamKind::Text)},
      {"text for float", "1.5", kind(ParamKind::Float64)},
      {"text for array", "[]", kind(ParamKind::Array)},
      {"array for object", Array{}, kind(ParamKind::Object)},
      {"object for array", Object{}, kind(ParamKind::Array)},
      {"proxy for a derived kind", proxyOf("widgets.QWidget", 9),
       proxyParam("widgets.QPushButton")},
      {"proxy for an unrelated kind", proxyOf("gui.QIcon", 9), proxyParam("widgets.QWidget")},
      {"object for a proxy", Object{{"___pointer", 5.0}}, proxyParam("core.QObject")},
      {"proxy for text", proxyOf("gui.QIcon", 9), kind(ParamKind::Text)},
      {"null for any", Value(), kind(ParamKind::Any)},
      {"null for bool", Value(), kind(ParamKind::Bool)},
      {"null for a proxy", Value(), proxyParam("core.QObject")},
      {"null for text", Value(), kind(ParamKind::Text)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(convertCallbackArgument(c.argument, c.type).has_value()) << c.what;
  }
}

TEST(MakeCallableTest, TakesTheParameterKindsFromTheSignature) {
  // One parameter for each supported type. Some are taken by const reference and others by value,
  // which makes no difference to the kind.
  const Callable callable = makeCallable(
      [](bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t, std::uint16_t,
         std::uint32_t, std::uint64_t, float, double, const std::string&, Bytes, std::u32string,
         Proxy<qt::QWidget>, const Array&, Object, Value) {});
  // In the order of the lambda's parameters, since the loop below compares position by position.
  const std::vector<ParamKind> expected = {
      ParamKind::Bool,    ParamKind::Int8,    ParamKind::Int16,   ParamKind::Int32,
      ParamKind::Int64,   ParamKind::Uint8,   ParamKind::Uint16,  ParamKind::Uint32,
      ParamKind::Uint64,  ParamKind::Float32, ParamKind::Float64, ParamKind::Text,
      ParamKind::Bytes,   ParamKind::CodePoints, ParamKind::Proxy, ParamKind::Array,
      ParamKind::Object,  ParamKind::Any};
  // Asserted first, so that the loop and the fixed index 14 stay inside the vector.
  ASSERT_EQ(callable.params.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(callable.params[i].kind, expected[i]);
  // Index 14 is the Proxy<qt::QWidget> parameter. Its kind has to be the very entry that a lookup
  // by wire name finds, as the pointers are compared.
  EXPECT_EQ(callable.params[14].proxyKind, findProxyKind("widgets.QWidget"));
}

int plainFunction(std::int32_t a, std::int32_t b) { return a + b; }

TEST(MakeCallableTest, AcceptsFunctionPointersAndStdFunction) {
  const Callable fromPointer = makeCallable(&plainFunction);
  // Calling invoke directly skips convertCallbackArgument, so the values already have the types
  // the function takes.
  std::vector<Value> args{std::int32_t{2}, std::int32_t{3}};
  EXPECT_EQ(fromPointer.invoke(args), Value(std::int32_t{5}));

  // The lambda is wrapped, so the parameter kind has to come from the signature of the
  // std::function.
  const Callable fromFunction =
      makeCallable(std::function<std::string(const std::string&)>([](const std::string& s) {
        return s + "!";
      }));
  ASSERT_EQ(fromFunction.params.size(), 1u);
  EXPECT_EQ(fromFunction.params[0].kind, ParamKind::Text);
  std::vector<Value> text{"hi"};
  EXPECT_EQ(fromFunction.invoke(text), Value("hi!"));
}

// Each test registers under handles of its own; the registry only grows.
class RunCallbackTest : public ::testing::Test {
 protected:
  // Captures what runCallback reports, so that tests can check both the text of a report and its
  // absence.
  ConsoleCapture console;
};

TEST_F(RunCallbackTest, RunsTheCallableWithTheConvertedArguments) {
  // Stays without a value if the callable never runs, which tells that case from one with wrong
  // arguments.
  std::optional<std::tuple<bool, std::int32_t, std::string, std::u32string, Bytes>> got;
  registerCallable(100, "Everything",
                   makeCallable([&got](bool b, std::int32_t i, std::string s, std::u32string u,
                                       Bytes bytes) { got.emplace(b, i, s, u, bytes); }));
  // Elements 0 and 1 are the handle and the key; the arguments start at element 2. -7.9 is cut to
  // -7, and the same "é" arrives once as one code point and once as two bytes, because the
  // parameter type decides.
  EXPECT_EQ(runCallback(R"([100,"Everything",false,-7.9,"x","é","é"])"), "");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::make_tuple(false, std::int32_t{-7}, std::string("x"), std::u32string(U"é"),
                                  Bytes{0xC3, 0xA9}));
  EXPECT_TRUE(console.err().empty());
}

TEST_F(RunCallbackTest, AHandleSentAsAWholeOrFractionalNumberFindsTheEntry) {
  int calls = 0;
  registerCallable(101, "ConnectClicked", makeCallable([&calls](bool) { ++calls; }));
  // The handle is compared as a number, not as text: 101, 101.0 and 1.01e2 all find entry 101.
  // Blanks around and inside the array don't matter.
  EXPECT_EQ(runCallback(R"([101,"ConnectClicked",true])"), "");
  EXPECT_EQ(runCallback(R"([101.0,"ConnectClicked",true])"), "");
  EXPECT_EQ(runCallback(R"( [1.01e2, "ConnectClicked", true] )"), "");
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(console.err().empty());
}

TEST_F(RunCallbackTest, ObjectReferencesInArgumentsBecomeProxies) {
  std::optional<Proxy<qt::QWidget>> widget;
  std::optional<Array> list;
  registerCallable(102, "k", makeCallable([&](Proxy<qt::QWidget> w, Array a) {
                     widget = w;
                     list = a;
                   }));
  // The two literals are joined into one payload. The class sent is a push button, which the
  // QWidget parameter takes as a base while the proxy keeps the name that was sent.
  EXPECT_EQ(runCallback(R"([102,"k",{"___className":"widgets.QPushButton","___pointer":4200368},)"
                        R"([1,{"___className":"gui.QIcon","___pointer":9}]])"),
            "");
  ASSERT_TRUE(widget.has_value());
  EXPECT_EQ(widget->handle(), 4200368u);
  EXPECT_EQ(widget->className(), "widgets.QPushButton");
  ASSERT_TRUE(list.has_value());
  // References are turned into proxies inside a nested array as well, not only where an argument
  // itself is one.
  EXPECT_EQ(*list, (Array{1.0, proxyOf("gui.QIcon", 9)}));
}

TEST_F(RunCallbackTest, GivesTheJsonTextOfTheResult) {
  registerCallable(103, "int", makeCallable([] { return 5; }));
  registerCallable(103, "proxy", makeCallable([] { return makeProxy<qt::QLabel>(4200368); }));
  registerCallable(103, "text", makeCallable([] { return std::string("<b>"); }));
  // Returns a Value that holds null, which is a result of its own and is written as "null".
  registerCallable(103, "null", makeCallable([] { return Value(); }));
  // NaN has no form in JSON. The call then gives no text for the result, and nothing is reported
  // about it either.
  registerCallable(103, "nan", makeCallable([] { return std::nan(""); }));
  registerCallable(103, "array", makeCallable([] { return Array{true, makeProxy<qt::QWidget>(1)}; }));
  EXPECT_EQ(runCallback(R"([103,"int"])"), "5");
  EXPECT_EQ(runCallback(R"([103,"proxy"])"), R"({"___className":"widgets.QLabel","___pointer":4200368})");
  EXPECT_EQ(runCallback(R"([103,"text"])"), R"("\u003cb\u003e")");
  EXPECT_EQ(runCallback(R"([103,"null"])"), "null");
  EXPECT_EQ(runCallback(R"([103,"nan"])"), "");
  EXPECT_EQ(runCallback(R"([103,"array"])"),
            R"([true,{"___className":"widgets.QWidget","___pointer":1}])");
  EXPECT_TRUE(console.err().empty());
}

TEST(RunCallbackRefusalTest, ARequestThatBreaksTheRulesIsRefusedInOneLine) {
  int calls = 0;
  registerCallable(104, "ConnectClicked", makeCallable([&calls](bool) { ++calls; }));
  struct Case {
    std::string payload;
    std::string reason;
  };
  // Each payload breaks one rule. Counts and positions in the reasons leave out the handle and the
  // key: four elements are reported as 2 arguments, and "argument 0" is element 2 of the payload.
  // Keys differ by case, and a number isn't taken for a boolean.
  const std::vector<Case> cases = {
      {"", "the payload is not one JSON array"},
      {"[104,\"ConnectClicked\",true] x", "the payload is not one JSON array"},
      {R"({"a":1})", "the payload is not one JSON array"},
      {"[104]", "the payload has fewer than two elements"},
      {R"(["104","ConnectClicked",true])", "element 0 (the handle) is not a number"},
      {R"([104,5,true])", "element 1 (the key) is not a string"},
      {R"([7,"ConnectClicked",false])", R"(no callable for handle 7 and key "ConnectClicked")"},
      {R"([104,"connectclicked",false])",
       R"(no callable for handle 104 and key "connectclicked")"},
      {R"([104,"ConnectClicked"])", "the callable takes 1 argument(s), the request gives 0"},
      {R"([104,"ConnectClicked",true,true])",
       "the callable takes 1 argument(s), the request gives 2"},
      {R"([104,"ConnectClicked",1])",
       "argument 0 is a number, which a parameter of kind boolean does not take"},
      {R"([104,"ConnectClicked",null])",
       "argument 0 is null, which a parameter of kind boolean does not take"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so that the single line expected below can come only from
    // this payload.
    ConsoleCapture capture;
    EXPECT_EQ(runCallback(c.payload), "") << c.payload;
    const auto err = capture.err();
    ASSERT_EQ(err.size(), 1u) << c.payload;
    // The report ends with the payload as it was received, which lets a reader of the log find the
    // request.
    EXPECT_EQ(err[0], "callback request refused: " + c.reason + ": " + c.payload);
    EXPECT_TRUE(capture.out().empty());
  }
  // The callable exists for most of these requests, so this shows that a refusal comes before the
  // call and not after it.
  EXPECT_EQ(calls, 0);
}

TEST_F(RunCallbackTest, ARefusalStaysOnOneLine) {
  // The line feed after the comma is ordinary white space to JSON, so the request parses and is
  // refused only for its unknown key.
  EXPECT_EQ(runCallback("[7,\n\"x\"]"), "");
  const auto err = console.err();
  ASSERT_EQ(err.size(), 1u);
  // In this raw string \n is a backslash and an n: the report writes the payload's line feed in
  // escaped form, which keeps it on one line.
  EXPECT_EQ(err[0], R"(callback request refused: no callable for handle 7 and key "x": [7,\n"x"])");
}

TEST_F(RunCallbackTest, ACallableThatThrowsIsReportedAndAnswered) {
  // The return type is spelled out because a lambda that only throws would otherwise return void.
  registerCallable(105, "k", makeCallable([]() -> int { throw std::runtime_error("broken"); }));
  // The exception doesn't leave runCallback, so the thread that runs callbacks can go on with the
  // next request.
  EXPECT_EQ(runCallback(R"([105,"k"])"), "");
  const auto err = console.err();
  ASSERT_EQ(err.size(), 1u);
  // The prefix differs from that of a refusal, since here the callable did run; the exception's
  // own text follows it.
  EXPECT_EQ(err[0], R"(callback failed: broken: [105,"k"])");
}

}  // namespace
}  // namespace vorn
