// The to-do model: counts, filters, removal, and the sync turns that keep the
// window's updates from overlapping while no change is lost.
#include "todo_list.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "todo_texts.h"

namespace vorn::todo {
namespace {

/// What a window would show after applying every ViewChanges given to it.
struct FakeView {
  std::map<ItemKey, bool> visible;
  Counts counts;

  /// A check box shows from its creation until it is hidden.
  bool shows(ItemKey key) const {
    auto found = visible.find(key);
    return found == visible.end() || found->second;
  }
  void apply(const ViewChanges& changes) {
    for (const auto& [key, show] : changes.visibility) visible[key] = show;
    if (changes.counts) counts = *changes.counts;
  }
  /// One whole turn, as the window takes it.
  void sync(TodoList& list) {
    if (!list.beginSync()) return;
    while (auto changes = list.nextChanges()) apply(*changes);
  }
};

constexpr BlockKey kFirstBlock = 1000;

/// Adds `key` as the window does, creating block `key + 100000` when asked.
void addItem(TodoList& list, ItemKey key) {
  const auto place = list.reserve();
  list.add(key, place ? *place : key + 100000);
}

TEST(TodoList, FiltersHideAndShowByDoneState) {
  TodoList list(kFirstBlock);
  FakeView view;
  for (ItemKey key : {1, 2, 3}) {
    addItem(list, key);
    view.visible[key] = true;  // a new check box is visible
  }
  list.setDone(2, true);
  view.sync(list);
  EXPECT_EQ(view.counts, (Counts{2, 1}));
  EXPECT_EQ(view.visible, (std::map<ItemKey, bool>{{1, true}, {2, true}, {3, true}}));

  list.setFilter(Filter::open);
  view.sync(list);
  EXPECT_EQ(view.visible, (std::map<ItemKey, bool>{{1, true}, {2, false}, {3, true}}));

  list.setFilter(Filter::done);
  view.sync(list);
  EXPECT_EQ(view.visible, (std::map<ItemKey, bool>{{1, false}, {2, true}, {3, false}}));

  list.setDone(1, true);  // done items appear under "Done"
  view.sync(list);
  EXPECT_EQ(view.visible[1], true);
  EXPECT_EQ(view.counts, (Counts{1, 2}));
}

TEST(TodoList, UnchangedStateGivesNoChanges) {
  TodoList list(kFirstBlock);
  addItem(list, 7);
  ASSERT_TRUE(list.beginSync());
  auto first = list.nextChanges();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->counts.has_value());
  EXPECT_FALSE(list.nextChanges().has_value());  // ends the turn

  list.setDone(7, false);  // already open
  list.setFilter(Filter::all);
  ASSERT_TRUE(list.beginSync());
  auto second = list.nextChanges();
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->counts.has_value());
  EXPECT_TRUE(second->visibility.empty());
}

TEST(TodoList, TakeDoneRemovesOnlyDoneItemsInOrder) {
  TodoList list(kFirstBlock);
  for (ItemKey key = 1; key <= 6; ++key) addItem(list, key);
  for (ItemKey key : {5, 2, 4}) list.setDone(key, true);
  EXPECT_EQ(list.takeDone().items, (std::vector<ItemKey>{2, 4, 5}));
  EXPECT_EQ(list.counts(), (Counts{3, 0}));
  list.setDone(2, true);  // removed: ignored
  EXPECT_EQ(list.counts(), (Counts{3, 0}));
  EXPECT_TRUE(list.takeDone().items.empty());
}

TEST(TodoList, BlocksFillInTurnAndEmptyOnesAreReleasedButTheLast) {
  constexpr std::size_t kSize = 3;
  TodoList list(kFirstBlock, kSize);
  std::vector<std::optional<BlockKey>> places;
  for (ItemKey key = 1; key <= 7; ++key) {
    places.push_back(list.reserve());
    list.add(key, places.back() ? *places.back() : 500 + key);
  }
  // Three into the first block, then a new block (created for item 4, so
  // named 504) for 4 to 6, then one for item 7.
  EXPECT_EQ(places, (std::vector<std::optional<BlockKey>>{
                        kFirstBlock, kFirstBlock, kFirstBlock, std::nullopt, 504, 504,
                        std::nullopt}));
  for (ItemKey key : {1, 2, 4, 5, 6, 7}) list.setDone(key, true);
  const Removal removal = list.takeDone();
  EXPECT_EQ(removal.items, (std::vector<ItemKey>{1, 2, 4, 5, 6, 7}));
  EXPECT_EQ(removal.blocks, (std::vector<BlockKey>{504}));  // the first keeps item 3; 507 is last
  EXPECT_EQ(list.reserve(), BlockKey{507});
}

TEST(TodoList, ItemsOverfillTheLastBlockWhileANewOneIsMade) {
  TodoList list(kFirstBlock, 1);
  addItem(list, 1);
  EXPECT_EQ(list.reserve(), std::nullopt);        // this thread makes block 900
  EXPECT_EQ(list.reserve(), BlockKey{kFirstBlock});  // another fills the old one meanwhile
  list.add(2, kFirstBlock);
  list.add(3, 900);
  list.setDone(1, true);
  list.setDone(2, true);
  EXPECT_EQ(list.takeDone().blocks, (std::vector<BlockKey>{kFirstBlock}));
}

TEST(TodoList, ChangesDuringATurnReachTheSyncingThread) {
  TodoList list(kFirstBlock);
  FakeView view;
  addItem(list, 1);
  ASSERT_TRUE(list.beginSync());
  view.apply(*list.nextChanges());
  // Another handler changes the list while this turn sends its updates.
  addItem(list, 2);
  list.setDone(1, true);
  EXPECT_FALSE(list.beginSync());
  while (auto changes = list.nextChanges()) view.apply(*changes);
  EXPECT_EQ(view.counts, (Counts{1, 1}));
  EXPECT_TRUE(list.beginSync());  // the turn has ended
}

TEST(TodoList, ConcurrentHandlersLeaveTheViewMatchingTheList) {
  TodoList list(kFirstBlock);
  FakeView view;  // touched only by the thread whose turn it is
  std::mutex viewMutex;  // only to let the test read `view` (turns never overlap)
  constexpr int kThreads = 6;
  constexpr int kItemsEach = 300;
  std::vector<std::thread> handlers;
  for (int t = 0; t < kThreads; ++t) {
    handlers.emplace_back([&, t] {
      for (int i = 0; i < kItemsEach; ++i) {
        const ItemKey key = static_cast<ItemKey>(t * kItemsEach + i + 1);
        addItem(list, key);
        list.setDone(key, i % 3 == 0);
        if (i % 50 == 0) list.setFilter(i % 100 == 0 ? Filter::open : Filter::all);
        if (!list.beginSync()) continue;
        while (auto changes = list.nextChanges()) {
          std::lock_guard lock(viewMutex);
          for (const auto& [k, show] : changes->visibility) view.visible[k] = show;
          if (changes->counts) view.counts = *changes->counts;
        }
      }
    });
  }
  for (auto& h : handlers) h.join();
  view.sync(list);  // nothing may be left over; a last turn must find it so
  const Counts counts = list.counts();
  EXPECT_EQ(counts.open + counts.done, std::size_t{kThreads * kItemsEach});
  EXPECT_EQ(view.counts, counts);
  list.setFilter(Filter::open);
  view.sync(list);
  std::size_t shown = 0;
  for (ItemKey key = 1; key <= ItemKey{kThreads * kItemsEach}; ++key) shown += view.shows(key);
  EXPECT_EQ(shown, counts.open);
}

TEST(TodoTexts, TrimmedDropsOuterWhiteSpaceOnly) {
  EXPECT_EQ(trimmed("  buy milk \t"), "buy milk");
  EXPECT_EQ(trimmed(" \n "), "");
  EXPECT_EQ(clearQuestion(1), "Remove 1 done item?");
  EXPECT_EQ(clearQuestion(3), "Remove 3 done items?");
}

}  // namespace
}  // namespace vorn::todo
