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

void TodoList::add(ItemKey key) {
  std::lock_guard lock(mutex_);
  items_.push_back({key, false, true});
  changed_ = true;
}

void TodoList::setDone(ItemKey key, bool done) {
  std::lock_guard lock(mutex_);
  auto item = std::find_if(items_.begin(), items_.end(), [key](const Item& i) { return i.key == key; });
  if (item == items_.end() || item->done == done) return;
  item->done = done;
  changed_ = true;
}

void TodoList::setFilter(Filter filter) {
  std::lock_guard lock(mutex_);
  filter_ = filter;
  changed_ = true;
}

std::vector<ItemKey> TodoList::takeDone() {
  std::lock_guard lock(mutex_);
  std::vector<ItemKey> taken;
  for (const Item& item : items_) {
    if (item.done) taken.push_back(item.key);
  }
  std::erase_if(items_, [](const Item& item) { return item.done; });
  if (!taken.empty()) changed_ = true;
  return taken;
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
  changed_ = false;
  ViewChanges changes;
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
