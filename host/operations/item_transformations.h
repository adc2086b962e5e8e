// A graphics item's transformations (rotations, scales), which the item
// holds by plain pointers both ways: each transformation points back at the
// item it was given to, and the item deletes those it lists when it goes.
// GUI thread only.
#pragma once

#include <QList>

class QGraphicsItem;
class QGraphicsTransform;

namespace vorn::uihost {

/// QGraphicsItem::setTransformations, except that a transformation the item
/// drops from its list no longer points at it. Qt leaves a dropped
/// transformation pointing at the item, and the next change of it (or its
/// end) wrote through that pointer once the item had gone. The dropped ones
/// are handed to an item of the host's own, which lives as long as the
/// process, is in no scene and is never shown; they leave it as they leave
/// any item, for another item or when they go.
void setItemTransformations(QGraphicsItem* item, const QList<QGraphicsTransform*>& transformations);

}  // namespace vorn::uihost
