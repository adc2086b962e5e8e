/*
 * Holds the items and the blocks they belong to behind one mutex, and works out what a view must
 * change to match them. Edits update the items and raise changed_; a sync starts with beginSync()
 * and calls nextChanges() until it gives nothing, which also ends the sync. Adding takes two
 * steps, reserve() and then add(), so a block's count can include items that are still on their
 * way.
 */
#include "todo_list.h"

#include <algorithm>

namespace vorn::todo {
namespace {

bool passes(Filter filter, bool done) {
  switch (filter) {
    case Filter::open: return !done;
    case Filter::done: return done;
    case Filter::all: break;
  }
  return true;
}

}  // namespace

Filter filterAt(std::int64_t index) {
  switch (index) {
    case 1: return Filter::open;
    case 2: return Filter::done;
    default: return Filter::all;
  }
}

TodoList::TodoList(BlockKey firstBlock, std::size_t blockSize)
    : blockSize_(blockSize), blocks_{{firstBlock, 0}} {}

// Empty tells the caller to create a block and pass its key to add(). With a block size of 2 and 2
// items in the last block, the first caller gets nothing; later callers still get the old block,
// which grows to 3 and beyond, until add() brings the new one.
std::optional<BlockKey> TodoList::reserve() {
  std::lock_guard lock(mutex_);
  Block& last = blocks_.back();
  if (last.items >= blockSize_ && !creatingBlock_) {
    creatingBlock_ = true;
    return std::nullopt;
  }
  ++last.items;
  return last.key;
}

void TodoList::add(ItemKey key, BlockKey block) {
  std::lock_guard lock(mutex_);
  const bool known = std::any_of(blocks_.begin(), blocks_.end(),
                                 [block](const Block& b) { return b.key == block; });
  if (!known) {
    // The count starts at 1 for this item. In a known block, reserve() has already counted it.
    blocks_.push_back({block, 1});
    creatingBlock_ = false;
  }
  // Starts as not done but shown, so under the done filter the next nextChanges() hides it.
  items_.push_back({key, block, false, true});
  changed_ = true;
}

void TodoList::setDone(ItemKey key, bool done) {
  std::lock_guard lock(mutex_);
  auto item = std::find_if(items_.begin(), items_.end(), [key](const Item& i) { return i.key == key; });
  // An unknown key or an unchanged state leaves changed_ alone and causes no sync.
  if (item == items_.end() || item->done == done) return;
  item->done = done;
  changed_ = true;
}

void TodoList::setFilter(Filter filter) {
  std::lock_guard lock(mutex_);
  filter_ = filter;
  changed_ = true;
}

Removal TodoList::takeDone() {
  std::lock_guard lock(mutex_);
  Removal removal;
  for (const Item& item : items_) {
    if (!item.done) continue;
    removal.items.push_back(item.key);
    auto block = std::find_if(blocks_.begin(), blocks_.end(),
                              [&item](const Block& b) { return b.key == item.block; });
    if (block != blocks_.end()) --block->items;
  }
  std::erase_if(items_, [](const Item& item) { return item.done; });
  // Stops before the last block, which stays even when empty because reserve() needs one to fill.
  for (auto block = blocks_.begin(); block + 1 < blocks_.end();) {
    if (block->items == 0) {
      removal.blocks.push_back(block->key);
      block = blocks_.erase(block);
    } else {
      ++block;
    }
  }
  if (!removal.items.empty()) changed_ = true;
  return removal;
}

Counts TodoList::counts() const {
  std::lock_guard lock(mutex_);
  return countsLocked();
}

Counts TodoList::countsLocked() const {
  Counts counts;
  for (const Item& item : items_) ++(item.done ? counts.done : counts.open);
  return counts;
}

bool TodoList::beginSync() {
  std::lock_guard lock(mutex_);
  // A caller refused here can leave its change to the running sync: changed_ is tested and
  // syncing_ cleared under one lock, so no edit falls between them.
  if (syncing_) return false;
  syncing_ = true;
  return true;
}

std::optional<ViewChanges> TodoList::nextChanges() {
  std::lock_guard lock(mutex_);
  if (!changed_) {
    syncing_ = false;
    return std::nullopt;
  }
  // Lowered while the lock is held, so an edit made after this call raises it again and gets
  // another round.
  changed_ = false;
  ViewChanges changes;
  // After abandonSync() shownCounts_ is empty, which differs from any counts, so they are sent
  // again.
  if (const Counts now = countsLocked(); now != shownCounts_) {
    changes.counts = now;
    shownCounts_ = now;
  }
  for (Item& item : items_) {
    if (const bool show = passes(filter_, item.done); show != item.shown) {
      changes.visibility.emplace_back(item.key, show);
      item.shown = show;
    }
  }
  return changes;
}

void TodoList::abandonSync() {
  std::lock_guard lock(mutex_);
  syncing_ = false;
  changed_ = true;
  shownCounts_.reset();
}

}  // namespace vorn::todo
