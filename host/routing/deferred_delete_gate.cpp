/*
 * Filters the application's events and swallows a DeferredDelete whose target PendingUses reports
 * as held, handing the deletion to PendingUses to be asked for later; other events pass through
 * untouched.
 */
#include "host/routing/deferred_delete_gate.h"

#include <QCoreApplication>
#include <QEvent>

#include "host/routing/object_table.h"

namespace vorn::uihost {

DeferredDeleteGate::DeferredDeleteGate(ObjectTable& table) : table_(table) {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

DeferredDeleteGate::~DeferredDeleteGate() {
  // The application may already be gone when the gate is destroyed.
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool DeferredDeleteGate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::DeferredDelete) return false;
  PendingUses& uses = table_.pendingUses();
  if (!uses.holdsObject(table_, watched)) return false;
  uses.postponeDeletion(watched);
  return true;  // taken off: asked for again when the calls using it have returned
}

}  // namespace vorn::uihost
