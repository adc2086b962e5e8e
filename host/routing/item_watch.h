// Items are Qt's heap objects that are not QObjects and that Qt may delete
// on its own (graphics items, item-view items, layout items, scene events).
// Qt tells nobody when it deletes one, so the host constructs them only as
// its own subclasses (host/generated/tracked_items.h), each holding an
// ItemWatch: born with the item, gone just before Qt's destructor runs. The
// live-item register knows every such item by the pointer to its family's
// root class, so a pointer that Qt hands back can be recognised, and the
// object tables hear of every deletion. GUI thread only.
#pragma once

#include <typeinfo>

namespace vorn::uihost {

/// What the register knows of a live item.
struct LiveItem {
  const char* wireClass;            ///< the item's own class, "widgets.QGraphicsRectItem"
  const std::type_info* family;     ///< typeid of the family's root class
};

/// The live item whose root pointer is `root`; nullptr when the host did not
/// make it or it is gone.
const LiveItem* findLiveItem(const void* root);

/// Told of each item that goes, with its root pointer.
class ItemListener {
 public:
  virtual void itemGone(const void* root) = 0;

 protected:
  ~ItemListener() = default;
};
void addItemListener(ItemListener* listener);
void removeItemListener(ItemListener* listener);

class ItemWatch {
 public:
  template <class Root>
  ItemWatch(Root* root, const char* wireClass) : root_(root) {
    born(root, LiveItem{wireClass, &typeid(Root)});
  }
  ~ItemWatch();
  ItemWatch(const ItemWatch&) = delete;
  ItemWatch& operator=(const ItemWatch&) = delete;

 private:
  static void born(const void* root, LiveItem item);
  const void* root_;
};

}  // namespace vorn::uihost
