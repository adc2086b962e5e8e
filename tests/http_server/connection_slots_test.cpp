// Who gives way when the host's connection slots are full: the oldest
// connection that has not shown the token; never one that has.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/server/connection_slots.h"

namespace vorn::uihost {
namespace {

/// Slots whose connections are numbered in the order they came; records
/// which of them were asked to give way, in order.
struct Fixture {
  explicit Fixture(std::size_t capacity) : slots(capacity) {}

  /// The ticket of connection number `n`, taken now; nullopt when refused.
  std::optional<ConnectionSlots::Ticket> connect(int n) {
    return slots.take([this, n] { gaveWay.push_back(n); });
  }

  ConnectionSlots slots;
  std::vector<int> gaveWay;
};

TEST(ConnectionSlotsTest, NewcomersTakeFreeSlotsThenTheOldestGivesWayInTurn) {
  Fixture f(3);
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(f.connect(n));
  EXPECT_TRUE(f.gaveWay.empty());
  EXPECT_EQ(f.slots.taken(), 3u);

  for (int n = 4; n <= 7; ++n) ASSERT_TRUE(f.connect(n)) << n;
  EXPECT_EQ(f.gaveWay, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(f.slots.taken(), 3u) << "a newcomer takes the slot it frees";
}

TEST(ConnectionSlotsTest, AConnectionThatShowedTheTokenNeverGivesWay) {
  Fixture f(3);
  const auto first = f.connect(1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(f.connect(2));
  f.slots.vouch(*first);
  ASSERT_TRUE(f.connect(3));
  for (int n = 4; n <= 9; ++n) ASSERT_TRUE(f.connect(n)) << n;
  EXPECT_EQ(f.gaveWay, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(f.slots.vouched(), 1u);
  EXPECT_EQ(f.slots.taken(), 3u);
}

TEST(ConnectionSlotsTest, WhenEverySlotHasShownTheTokenNewcomersAreRefusedUntilOneCloses) {
  Fixture f(2);
  const auto a = f.connect(1);
  const auto b = f.connect(2);
  ASSERT_TRUE(a && b);
  f.slots.vouch(*a);
  f.slots.vouch(*b);
  EXPECT_FALSE(f.connect(3));
  EXPECT_FALSE(f.connect(4));
  EXPECT_TRUE(f.gaveWay.empty());

  f.slots.release(*b);
  EXPECT_EQ(f.slots.taken(), 1u);
  EXPECT_TRUE(f.connect(5));
  EXPECT_EQ(f.slots.taken(), 2u);
  EXPECT_TRUE(f.gaveWay.empty());
}

TEST(ConnectionSlotsTest, AConnectionThatGaveWayFreesNoSlotWhenItCloses) {
  Fixture f(2);
  const auto first = f.connect(1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(f.connect(2));
  ASSERT_TRUE(f.connect(3));  // the first gives way
  ASSERT_EQ(f.gaveWay, std::vector<int>{1});

  f.slots.release(*first);  // it closes as asked
  EXPECT_EQ(f.slots.taken(), 2u);
  ASSERT_TRUE(f.connect(4));
  EXPECT_EQ(f.gaveWay, (std::vector<int>{1, 2}));
}

TEST(ConnectionSlotsTest, AConnectionChosenJustBeforeItShowedTheTokenKeepsASlot) {
  Fixture f(1);
  const auto first = f.connect(1);
  ASSERT_TRUE(first);
  const auto second = f.connect(2);  // the first is asked to give way...
  ASSERT_TRUE(second);
  f.slots.vouch(*first);  // ...but shows the token before it has closed
  EXPECT_EQ(f.slots.vouched(), 1u);
  EXPECT_EQ(f.slots.taken(), 2u) << "one over the capacity until it closes";

  const auto third = f.connect(3);
  ASSERT_TRUE(third) << "the newcomer gives way, not the vouched one";
  EXPECT_EQ(f.gaveWay, (std::vector<int>{1, 2}));
  f.slots.release(*first);
  EXPECT_EQ(f.slots.taken(), 1u);
}

}  // namespace
}  // namespace vorn::uihost
