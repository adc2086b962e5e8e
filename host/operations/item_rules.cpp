/*
 * Guards for calls that destroy, reparent or add an item: each returns when the call may go on and
 * throws CallRefused otherwise, changing nothing itself. The ancestor and descendant checks share
 * one climb along parent links and differ in the item it starts from. The checks for held items
 * ask the item for its holder, or search the table's layouts for it.
 */
#include "host/operations/item_rules.h"

#include <QGraphicsItem>
#include <QGraphicsLayoutItem>
#include <QLayout>
#include <QTableWidget>
#include <QTreeWidget>
#include <string>

#include "host/routing/call_message.h"
#include "host/routing/object_table.h"

namespace vorn::uihost {

namespace {
[[noreturn]] void refuse(std::string_view what, std::string_view problem) {
  throw CallRefused(std::string(what) + ": " + std::string(problem));
}

// Climbs from the receiver itself, so an item given to itself is refused too. With A the parent of
// B, argument A and receiver B visits B, then A, and refuses; argument B and receiver A starts at
// A, never meets B, and passes.
template <class Item, class Parent>
void refuseAncestorOf(Item* argument, Item* receiver, Parent parentOf, std::string_view what) {
  if (argument == nullptr || receiver == nullptr) return;
  for (Item* node = receiver; node != nullptr; node = parentOf(node)) {
    if (node == argument) refuse(what, "the items would form a cycle of parents");
  }
}
}  // namespace

void refuseDestroy(QGraphicsItem*) {}
void refuseDestroy(QGraphicsSceneEvent*) {}
void refuseDestroy(QListWidgetItem*) {}
void refuseDestroy(QTableWidgetItem*) {}

void refuseDestroy(QGraphicsLayoutItem* item) {
  if (item->parentLayoutItem() != nullptr) {
    throw CallRefused("the item belongs to a layout or a widget, which deletes it");
  }
}

void refuseDestroy(QTreeWidgetItem* item) {
  QTreeWidget* tree = item->treeWidget();
  if (tree != nullptr && tree->headerItem() == item) {
    throw CallRefused("the item is its tree's header, which the tree deletes");
  }
}

void refuseItemAncestor(QGraphicsItem* argument, QGraphicsItem* receiver, std::string_view what) {
  refuseAncestorOf(argument, receiver, [](QGraphicsItem* i) { return i->parentItem(); }, what);
}

void refuseItemAncestor(QTreeWidgetItem* argument, QTreeWidgetItem* receiver, std::string_view what) {
  refuseAncestorOf(argument, receiver, [](QTreeWidgetItem* i) { return i->parent(); }, what);
}

void refuseItemAncestor(QGraphicsLayoutItem* argument, QGraphicsLayoutItem* receiver,
                        std::string_view what) {
  refuseAncestorOf(argument, receiver, [](QGraphicsLayoutItem* i) { return i->parentLayoutItem(); },
                   what);
}

// Swapped on purpose: a climb from the argument meets the receiver exactly when the argument is
// the receiver or lies below it.
void refuseItemDescendant(QGraphicsItem* argument, QGraphicsItem* receiver, std::string_view what) {
  refuseItemAncestor(receiver, argument, what);
}

void refuseItemDescendant(QGraphicsLayoutItem* argument, QGraphicsLayoutItem* receiver,
                          std::string_view what) {
  refuseItemAncestor(receiver, argument, what);
}

void refuseHeldLayoutItem(QLayoutItem* item, const ObjectTable& table, std::string_view what) {
  if (item == nullptr) return;
  if (item->layout() != nullptr) refuse(what, "a layout is added as a layout, not as an item");
  bool held = false;
  // A QLayoutItem has no link to the layout that holds it, so the layouts in the table are asked
  // instead.
  table.forEachObject([&](QObject* object) {
    if (auto* layout = qobject_cast<QLayout*>(object); layout && layout->indexOf(item) >= 0) held = true;
  });
  if (held) refuse(what, "a layout holds the item already");
}

void refuseHeldItem(QTreeWidgetItem* item, std::string_view what) {
  // Both links count: a top-level item has a tree but no parent, and a child of an item outside
  // any tree has a parent but no tree.
  if (item != nullptr && (item->treeWidget() != nullptr || item->parent() != nullptr)) {
    refuse(what, "a tree holds the item already");
  }
}

void refuseHeldItem(QTableWidgetItem* item, std::string_view what) {
  if (item != nullptr && item->tableWidget() != nullptr) refuse(what, "a table holds the item already");
}

}  // namespace vorn::uihost
