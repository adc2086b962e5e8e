// Value: which kind an argument is stored as, and copies, moves and
// assignments across kinds.
#include "vorn/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "protocol/value_variant.h"
#include "vorn/proxy_classes.h"

namespace vorn {
namespace {

// A Value takes an argument as std::variant would: the kind it converts to
// without narrowing, by overload resolution. Each row checks both the kind
// and the stored contents against a std::variant of the same kinds.
template <class T>
void expectStoredAsVariantWould(T&& argument) {
  // Built first and from the lvalue, so it copies. The next line may move the argument away, and
  // in the opposite order this would compare against a moved-from string or vector.
  const ValueVariant expected(argument);
  const Value value(std::forward<T>(argument));
  // The index is checked separately so that a failure shows whether the wrong kind was picked or
  // the right kind holds wrong contents.
  EXPECT_EQ(variantOf(value).index(), expected.index()) << typeid(T).name();
  EXPECT_EQ(variantOf(value), expected) << typeid(T).name();
}

TEST(ValueKinds, ArgumentsAreStoredAsStdVariantStoresThem) {
  expectStoredAsVariantWould(true);
  expectStoredAsVariantWould(static_cast<signed char>(-3));
  expectStoredAsVariantWould(static_cast<short>(-300));
  expectStoredAsVariantWould(-70000);
  expectStoredAsVariantWould(-7000000000L);
  // long and long long are distinct types even where both have 64 bits. At most one of them is
  // std::int64_t, and the other has to arrive there by a conversion that doesn't narrow.
  expectStoredAsVariantWould(-7000000000LL);
  expectStoredAsVariantWould(static_cast<unsigned char>(200));
  expectStoredAsVariantWould(static_cast<unsigned short>(60000));
  expectStoredAsVariantWould(4000000000U);
  expectStoredAsVariantWould(18000000000000000000UL);
  expectStoredAsVariantWould(18000000000000000000ULL);
  expectStoredAsVariantWould(1.5F);
  expectStoredAsVariantWould(2.5);
  expectStoredAsVariantWould(Enum{-2});
  expectStoredAsVariantWould(std::string("text"));
  expectStoredAsVariantWould(Bytes{0, 255});
  expectStoredAsVariantWould(std::vector<std::int32_t>{1, -2});
  expectStoredAsVariantWould(std::vector<std::uint64_t>{3});
  expectStoredAsVariantWould(std::vector<std::string>{"a", "b"});
  expectStoredAsVariantWould(Array{1, "two"});
  expectStoredAsVariantWould(Object{{"k", 1.0}});
  expectStoredAsVariantWould(makeProxy<qt::QWidget>(42).object());

  const std::string lvalue = "kept";
  // T is deduced as a const reference here, so forwarding copies, and the check below sees the
  // caller's string intact.
  expectStoredAsVariantWould(lvalue);
  EXPECT_EQ(lvalue, "kept");
}

TEST(ValueKinds, TextsProxiesAndNothing) {
  EXPECT_EQ(*Value("literal").as<std::string>(), "literal");
  // A pointer converts to bool by a standard conversion, so a constructor without special care for
  // text could store true here.
  const char* pointer = "pointer";
  EXPECT_EQ(*Value(pointer).as<std::string>(), "pointer");
  // A string_view doesn't convert to std::string implicitly, so this form is checked directly and
  // not against std::variant.
  EXPECT_EQ(*Value(std::string_view("view")).as<std::string>(), "view");

  const Proxy<qt::QLabel> label = makeProxy<qt::QLabel>(7);
  const Value proxy(label);
  // The static class of the proxy isn't part of the kind: a Proxy of QLabel is stored as an
  // ObjectProxy, which carries the class name at run time.
  ASSERT_TRUE(proxy.is<ObjectProxy>());
  EXPECT_EQ(proxy.as<ObjectProxy>()->handle(), 7U);
  EXPECT_EQ(proxy.as<ObjectProxy>()->className(), "widgets.QLabel");

  EXPECT_TRUE(Value().isNothing());
  EXPECT_TRUE(Value(nullptr).isNothing());
  EXPECT_EQ(Value(), Value(nullptr));
}

TEST(ValueKinds, ArgumentsNoKindTakesWithoutNarrowingAreRefused) {
  // As std::variant refuses them: narrowing, pointers, unknown element types.
  EXPECT_FALSE((std::is_constructible_v<Value, long double>));
  // Without the ban on narrowing, a stray pointer would silently become a bool. These checks work
  // because the constructor drops out of overload resolution; an error inside its body would still
  // count as constructible.
  EXPECT_FALSE((std::is_constructible_v<Value, int*>));
  EXPECT_FALSE((std::is_constructible_v<Value, std::vector<double>>));
  EXPECT_FALSE((std::is_constructible_v<Value, std::u32string>));
  // The same question put to the variant itself, which shows that the refusal matches its
  // behaviour.
  EXPECT_FALSE((std::is_constructible_v<ValueVariant, long double>));
  EXPECT_FALSE((std::is_constructible_v<ValueVariant, std::vector<double>>));
}

TEST(ValueKinds, AsGivesTheHeldKindOnly) {
  Value number = 5;
  ASSERT_NE(number.as<std::int32_t>(), nullptr);
  EXPECT_EQ(*number.as<std::int32_t>(), 5);
  // as compares kinds exactly and converts nothing: the 5 was stored as an int32_t, so asking for
  // an int64_t gives a null pointer although the number would fit.
  EXPECT_EQ(number.as<std::int64_t>(), nullptr);
  EXPECT_EQ(number.as<std::string>(), nullptr);
  EXPECT_TRUE(number.is<std::int32_t>());
  EXPECT_FALSE(number.is<double>());
  EXPECT_FALSE(number.isNothing());

  *number.as<std::int32_t>() = 9;  // the pointer reaches the stored kind
  EXPECT_EQ(number, Value(9));
}

// One value of every kind, for the copy and assignment rows.
std::vector<Value> everyKind() {
  // The order has to follow the alternatives of ValueVariant, because the copy test expects
  // element k to have variant index k.
  return {Value(),
          true,
          std::int8_t{-1},
          std::int16_t{-2},
          std::int32_t{-3},
          std::int64_t{-4},
          std::uint8_t{1},
          std::uint16_t{2},
          std::uint32_t{3},
          std::uint64_t{4},
          Enum{5},
          1.25F,
          2.5,
          std::string(100, 'x'),  // longer than the short-string buffer
          Bytes{1, 2, 3},
          std::vector<std::int8_t>{-1},
          std::vector<std::int16_t>{-2},
          std::vector<std::int32_t>{-3},
          std::vector<std::int64_t>{-4},
          std::vector<std::uint16_t>{2},
          std::vector<std::uint32_t>{3},
          std::vector<std::uint64_t>{4},
          std::vector<std::string>{"a", std::string(50, 'b')},
          Array{1, Array{"nested", Object{{"deep", Bytes{9}}}}},
          Object{{"a", Array{2.0}}, {"b", makeProxy<qt::QWidget>(3)}},
          makeProxy<qt::QPushButton>(11).object()};
}

TEST(ValueCopies, CopiesAndMovesKeepEveryKind) {
  const std::vector<Value> originals = everyKind();
  // A kind added to ValueVariant without a row in everyKind stops the test here, before indices
  // are compared.
  ASSERT_EQ(originals.size(), std::variant_size_v<ValueVariant>);
  for (std::size_t k = 0; k < originals.size(); ++k) {
    const Value& original = originals[k];
    EXPECT_EQ(variantOf(original).index(), k);
    Value copy = original;
    EXPECT_EQ(copy, original) << k;
    // Moves from the copy, never from the original, which is still needed for the comparison. The
    // moved-from copy isn't looked at again.
    Value moved = std::move(copy);
    EXPECT_EQ(moved, original) << k;
  }
  // Kinds differ from one another, and so do contents within a kind.
  EXPECT_NE(Value(std::int32_t{1}), Value(std::int64_t{1}));
  EXPECT_NE(Value("a"), Value("b"));
  EXPECT_NE(Value(Array{1}), Value(Array{1, 2}));
}

// Runs all 26 by 26 pairs, including a kind assigned to itself, since assignment may have to
// destroy one kind and build another in the same storage.
TEST(ValueCopies, AssignmentsBetweenAnyTwoKinds) {
  const std::vector<Value> originals = everyKind();
  for (const Value& from : originals) {
    for (const Value& to : originals) {
      Value copied = to;
      copied = from;
      EXPECT_EQ(copied, from);
      Value moved = to;
      // A fresh copy to move from, because from is const and is needed again in later rounds.
      Value source = from;
      moved = std::move(source);
      EXPECT_EQ(moved, from);
    }
  }
  Value self = Array{"self", Object{{"k", "v"}}};
  const Value before = self;
  Value& alias = self;
  // Both sides are the same object. An assignment that cleared its target before reading the
  // source would lose the nested contents here.
  self = alias;
  EXPECT_EQ(self, before);
}

TEST(ValueCopies, ArraysGrowWithoutLosingContents) {
  // Reallocation moves the elements (Value's move is noexcept).
  static_assert(std::is_nothrow_move_constructible_v<Value>);
  Array values;
  // The prefix grows from 0 to 39 characters and starts over, mixing strings short enough for an
  // inline buffer with longer ones on the heap. The number at the end makes each one unique: k =
  // 45 gives "vvvvv45".
  for (int k = 0; k < 1000; ++k) values.push_back(std::string(k % 40, 'v') + std::to_string(k));
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(*values[static_cast<std::size_t>(k)].as<std::string>(), std::string(k % 40, 'v') + std::to_string(k));
  }
}

}  // namespace
}  // namespace vorn
