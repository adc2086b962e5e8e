// What the host checks before it lets a call change how items are held, so
// that Qt never deletes an item twice, never keeps a deleted one and never
// loops through a cycle of parents. GUI thread only.
#pragma once

#include <string_view>

class QGraphicsItem;
class QGraphicsLayoutItem;
class QGraphicsSceneEvent;
class QLayoutItem;
class QListWidgetItem;
class QTableWidgetItem;
class QTreeWidgetItem;
class QUndoCommand;

namespace vorn::uihost {

class ObjectTable;

/// "Destroy<Class>" of an item: refuses items whose holder would keep the
/// deleted pointer (a tree's header item, a graphics layout in its widget or
/// layout). The others detach themselves from their holders when deleted.
void refuseDestroy(QGraphicsItem* item);
void refuseDestroy(QGraphicsLayoutItem* item);
void refuseDestroy(QGraphicsSceneEvent* item);
void refuseDestroy(QListWidgetItem* item);
void refuseDestroy(QTableWidgetItem* item);
void refuseDestroy(QTreeWidgetItem* item);

/// Refuses an item argument that is the receiver or one of its ancestors:
/// making it the receiver's child would close a cycle.
void refuseItemAncestor(QGraphicsItem* argument, QGraphicsItem* receiver, std::string_view what);
void refuseItemAncestor(QTreeWidgetItem* argument, QTreeWidgetItem* receiver, std::string_view what);
void refuseItemAncestor(QGraphicsLayoutItem* argument, QGraphicsLayoutItem* receiver,
                        std::string_view what);
/// Refuses an item argument that is the receiver or one of its descendants:
/// making it the receiver's parent would close a cycle.
void refuseItemDescendant(QGraphicsItem* argument, QGraphicsItem* receiver, std::string_view what);
void refuseItemDescendant(QGraphicsLayoutItem* argument, QGraphicsLayoutItem* receiver,
                          std::string_view what);

/// Refuses a layout item being added that a layout of the table holds
/// already, or that is a layout itself (layouts are added as layouts, which
/// makes them children of their holder).
void refuseHeldLayoutItem(QLayoutItem* item, const ObjectTable& table, std::string_view what);

/// Refuses a header item that a view or a parent holds already.
void refuseHeldItem(QTreeWidgetItem* item, std::string_view what);
void refuseHeldItem(QTableWidgetItem* item, std::string_view what);

}  // namespace vorn::uihost
