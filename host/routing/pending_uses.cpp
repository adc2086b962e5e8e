/*
 * Decides whether releasing an object would delete something that a call still being served uses,
 * and keeps such releases until it would not. Both sides are reduced to addresses: the target to
 * the identities it is deleted under, each used handle to its own identity and those of its
 * owners, found by climbing parents, scenes and item views. One address on both sides means the
 * release must wait. Handles are looked up in the ObjectTable at each check, so a use whose entry
 * is gone matches only the same handle. Kept work moves on only in runFreed, so a call's uses must
 * be dropped before it.
 */
#include "host/routing/pending_uses.h"

#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "host/routing/host_log.h"
#include "host/routing/object_table.h"

namespace vorn::uihost {

namespace {

// Identities are the addresses of the things an entry names, as the class
// through which Qt deletes them: a QObject as QObject*, a graphics item as
// QGraphicsItem*, any other item as its family's root. A QGraphicsObject has
// both.

/// Calls `visit` with `object` and each QObject above it; stops when `visit`
/// says true, and then gives true.
template <class Visit>
bool visitObjectChain(const QObject* object, Visit& visit);

template <class Visit>
bool visitGraphicsChain(const QGraphicsItem* item, Visit& visit) {
  const QGraphicsItem* top = nullptr;
  for (const QGraphicsItem* node = item; node != nullptr; node = node->parentItem()) {
    if (visit(static_cast<const void*>(node))) return true;
    // A QGraphicsObject inherits both QObject and QGraphicsItem, whose addresses differ within the
    // one object. Both are visited, so a target named through either base is found.
    if (const QGraphicsObject* object = node->toGraphicsObject();
        object && visit(static_cast<const void*>(static_cast<const QObject*>(object)))) {
      return true;
    }
    top = node;
  }
  // A scene deletes its items.
  return top != nullptr && top->scene() != nullptr && visitObjectChain(top->scene(), visit);
}

template <class Visit>
bool visitObjectChain(const QObject* object, Visit& visit) {
  for (const QObject* node = object; node != nullptr; node = node->parent()) {
    if (visit(static_cast<const void*>(node))) return true;
    if (auto* graphics = qobject_cast<const QGraphicsObject*>(node)) {
      // With a parent item or a scene, the rest of the climb belongs to visitGraphicsChain. It
      // visits this node again, which is harmless as long as visit only compares. With neither,
      // the loop goes on through QObject parents.
      if (graphics->parentItem() != nullptr || graphics->scene() != nullptr) {
        return visitGraphicsChain(graphics, visit);
      }
    }
  }
  return false;
}

/// Calls `visit` with the identity of what `entry` names and of everything
/// whose release would delete it too.
template <class Visit>
bool visitHolders(const HostObject& entry, Visit visit) {
  if (entry.isValue()) return false;
  if (!entry.isItem()) return entry.object && visitObjectChain(entry.object.data(), visit);
  if (entry.item == nullptr) return false;
  // The casts below rely on entry.item having been stored as a pointer to exactly this family's
  // root class, and on itemFamily being set whenever item is.
  const std::type_info& family = *entry.itemFamily;
  if (family == typeid(QGraphicsItem)) return visitGraphicsChain(static_cast<const QGraphicsItem*>(entry.item), visit);
  if (visit(static_cast<const void*>(entry.item))) return true;
  if (family == typeid(QTreeWidgetItem)) {
    auto* item = static_cast<const QTreeWidgetItem*>(entry.item);
    // For a used item two levels below a top-level one, this visits the parent, then the top-level
    // item; the tree widget and its QObject ancestors follow. Releasing any of them would delete
    // the used item.
    for (const QTreeWidgetItem* node = item->parent(); node != nullptr; node = node->parent()) {
      if (visit(static_cast<const void*>(node))) return true;
    }
    return item->treeWidget() != nullptr && visitObjectChain(item->treeWidget(), visit);
  }
  if (family == typeid(QListWidgetItem)) {
    auto* list = static_cast<const QListWidgetItem*>(entry.item)->listWidget();
    return list != nullptr && visitObjectChain(list, visit);
  }
  if (family == typeid(QTableWidgetItem)) {
    auto* table = static_cast<const QTableWidgetItem*>(entry.item)->tableWidget();
    return table != nullptr && visitObjectChain(table, visit);
  }
  return false;
}

/// The identities under which deleting `object` deletes it (at most two).
std::vector<const void*> identitiesOfObject(QObject* object) {
  std::vector<const void*> identities{static_cast<const void*>(object)};
  if (auto* graphics = qobject_cast<QGraphicsObject*>(object)) {
    identities.push_back(static_cast<const void*>(static_cast<const QGraphicsItem*>(graphics)));
  }
  return identities;
}

/// The identities under which releasing `entry` deletes it.
std::vector<const void*> identitiesOf(const HostObject& entry) {
  if (entry.isItem()) {
    if (entry.item != nullptr) return {entry.item};
    return {};
  }
  if (QObject* object = entry.object.data()) return identitiesOfObject(object);
  return {};
}

}  // namespace

// Looks only at the uses before outerEnd_. If the outer call recorded 2 handles and the nested
// call a third, outerEnd_ is 2 and the third is not considered, so the nested call can release its
// own receiver at once. With no outer call the count is 0 and nothing is held.
bool PendingUses::holds(const ObjectTable& table, std::uint64_t target) const {
  return usedBy(table, target, outerEnd_);
}

bool PendingUses::usedBy(const ObjectTable& table, std::uint64_t target, std::size_t count) const {
  if (count == 0) return false;
  const auto begin = handles_.begin();
  // The clamp keeps the end iterator within the vector even if uses were dropped below the count.
  const auto end = handles_.begin() + static_cast<std::ptrdiff_t>(std::min(count, handles_.size()));
  // Comparing handles first also settles targets without an identity, such as an entry no longer
  // in the table.
  if (std::find(begin, end, target) != end) return true;
  const HostObject* targetEntry = table.find(target);
  return targetEntry != nullptr && usedBy(table, identitiesOf(*targetEntry), count);
}

bool PendingUses::usedBy(const ObjectTable& table, const std::vector<const void*>& identities,
                         std::size_t count) const {
  if (count == 0 || identities.empty()) return false;
  const auto begin = handles_.begin();
  const auto end = handles_.begin() + static_cast<std::ptrdiff_t>(std::min(count, handles_.size()));
  auto isTarget = [&identities](const void* identity) {
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
  };
  return std::any_of(begin, end, [&](std::uint64_t handle) {
    const HostObject* used = table.find(handle);
    return used != nullptr && visitHolders(*used, isTarget);
  });
}

// Checks all uses, the innermost call's included, unlike holds. The const_cast only fits the
// parameter type of identitiesOfObject; the object is not changed.
bool PendingUses::holdsObject(const ObjectTable& table, const QObject* object) const {
  if (handles_.empty() || object == nullptr) return false;
  return usedBy(table, identitiesOfObject(const_cast<QObject*>(object)), handles_.size());
}

void PendingUses::defer(std::uint64_t target, std::function<void()> release) {
  deferred_.push_back(Deferred{target, std::move(release)});
}

void PendingUses::runFreed(const ObjectTable& table) {
  if (!postponed_.empty()) {
    std::vector<QPointer<QObject>> due;
    // Objects that are alive and still held stay in front, in their order. Pointers whose object
    // has died go to the due part too, and so leave the list without a deleteLater.
    auto held = std::stable_partition(postponed_.begin(), postponed_.end(), [&](const QPointer<QObject>& o) {
      return o && holdsObject(table, o.data());
    });
    std::move(held, postponed_.end(), std::back_inserter(due));
    postponed_.erase(held, postponed_.end());
    for (const QPointer<QObject>& object : due) {
      if (object) object->deleteLater();
    }
  }
  if (deferred_.empty()) return;
  std::vector<Deferred> freed;
  // Tests against every recorded use, not just those up to outerEnd_. Once no uses are left,
  // usedBy gives false for each entry and all of them are freed.
  auto stillHeld = std::stable_partition(deferred_.begin(), deferred_.end(),
                                         [&](const Deferred& d) { return usedBy(table, d.target, handles_.size()); });
  std::move(stillHeld, deferred_.end(), std::back_inserter(freed));
  // The freed entries leave deferred_ before any of them runs. Should a release call defer or
  // runFreed, it changes the member and not the vector being looped over, and no entry is run
  // twice.
  deferred_.erase(stillHeld, deferred_.end());
  for (Deferred& d : freed) {
    // A release that waited runs outside the call that asked for it: a
    // failure can only be reported.
    try {
      d.release();
    } catch (const std::exception& failure) {
      reportError(std::string("a release that waited for a call was not done: ") + failure.what());
    }
  }
}

}  // namespace vorn::uihost
