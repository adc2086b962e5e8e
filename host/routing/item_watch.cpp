/*
 * Keeps the register of live items and tells listeners when one goes. An ItemWatch enters its item
 * on construction; its destructor erases the entry, then calls itemGone on each listener.
 */
#include "host/routing/item_watch.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vorn::uihost {

namespace {
// Never destroyed, so that an item Qt deletes while the process ends still
// finds them.
std::unordered_map<const void*, LiveItem>& liveItems() {
  static auto* items = new std::unordered_map<const void*, LiveItem>;
  return *items;
}
std::vector<ItemListener*>& listeners() {
  static auto* all = new std::vector<ItemListener*>;
  return *all;
}
}  // namespace

const LiveItem* findLiveItem(const void* root) {
  const auto& items = liveItems();
  auto it = items.find(root);
  return it == items.end() ? nullptr : &it->second;
}

void addItemListener(ItemListener* listener) { listeners().push_back(listener); }

void removeItemListener(ItemListener* listener) {
  auto& all = listeners();
  all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

void ItemWatch::born(const void* root, LiveItem item) { liveItems().insert_or_assign(root, item); }

ItemWatch::~ItemWatch() {
  liveItems().erase(root_);
  // The entry is already erased, so findLiveItem gives nullptr for this root. A listener must not
  // add or remove listeners from itemGone: that would change the vector under this loop.
  for (ItemListener* listener : listeners()) listener->itemGone(root_);
}

}  // namespace vorn::uihost
