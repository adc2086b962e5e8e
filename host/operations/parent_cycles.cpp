/*
 * Walks parent chains and layout trees to tell whether giving one object to another would put it
 * above itself; the layout test recurses into nested layouts and hands each widget found there to
 * the chain walk.
 */
#include "host/operations/parent_cycles.h"

#include <QLayout>
#include <QWidget>
#include <string>

#include "host/routing/call_message.h"

namespace vorn::uihost {

// The walk starts at node itself, so an object counts as its own ancestor. A null node gives
// false.
bool isSelfOrAncestor(const QObject* candidate, const QObject* node) {
  for (const QObject* o = node; o != nullptr; o = o->parent()) {
    if (o == candidate) return true;
  }
  return false;
}

bool layoutHoldsAncestorOf(const QLayout* layout, const QWidget* host) {
  // Installing a layout moves its menu bar under the new widget as well.
  if (const QWidget* bar = layout->menuBar(); bar != nullptr && isSelfOrAncestor(bar, host)) return true;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item == nullptr) continue;
    if (QWidget* w = item->widget(); w != nullptr && isSelfOrAncestor(w, host)) return true;
    if (QLayout* inner = item->layout(); inner != nullptr && layoutHoldsAncestorOf(inner, host)) return true;
  }
  return false;
}

void refuseLayoutHoldingAncestor(const QLayout* added, const QLayout* receiver, std::string_view what) {
  // A receiver not yet on a widget also passes, since there is no widget chain to close; SetLayout
  // tests the whole layout later.
  if (added == nullptr || receiver == nullptr) return;
  if (const QWidget* host = receiver->parentWidget(); host != nullptr && layoutHoldsAncestorOf(added, host)) {
    throw CallRefused(std::string(what) + ": the layout holds the receiver's widget or one of its ancestors");
  }
}

}  // namespace vorn::uihost
