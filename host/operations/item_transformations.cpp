#include "host/operations/item_transformations.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsTransform>

namespace vorn::uihost {

namespace {

/// Holds the transformations that items dropped. Never deleted: it would
/// delete them, and they are the program's.
QGraphicsItem& droppedTransformationsHolder() {
  static QGraphicsItem* const holder = new QGraphicsRectItem();
  return *holder;
}

}  // namespace

void setItemTransformations(QGraphicsItem* item, const QList<QGraphicsTransform*>& transformations) {
  QList<QGraphicsTransform*> dropped;
  for (QGraphicsTransform* held : item->transformations()) {
    if (!transformations.contains(held)) dropped.append(held);
  }
  item->setTransformations(transformations);
  if (dropped.isEmpty()) return;
  // Given to another item, a transformation leaves the one it points at.
  QGraphicsItem& holder = droppedTransformationsHolder();
  holder.setTransformations(holder.transformations() + dropped);
}

}  // namespace vorn::uihost
