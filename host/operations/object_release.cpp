#include "host/operations/object_release.h"

#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QApplication>
#include <QColumnView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <utility>

#include "host/operations/generated_call.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

using json = nlohmann::json;

namespace {

/// The name of the part `object` plays in one of its ancestors, where Qt
/// keeps a plain pointer to it; nullptr when it plays none.
const char* partOfAncestor(const QObject* object) {
  for (const QObject* ancestor = object->parent(); ancestor != nullptr; ancestor = ancestor->parent()) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(ancestor)) {
      if (object == area->viewport()) return "the viewport of a scroll area";
      if (object == area->horizontalScrollBar() || object == area->verticalScrollBar()) {
        return "a scroll bar of a scroll area";
      }
      if (object == area->cornerWidget()) return "the corner widget of a scroll area";
    }
    if (auto* tree = qobject_cast<const QTreeView*>(ancestor); tree && object == tree->header()) {
      return "the header of a tree view";
    }
    if (auto* table = qobject_cast<const QTableView*>(ancestor);
        table && (object == table->horizontalHeader() || object == table->verticalHeader())) {
      return "a header of a table view";
    }
    // The column that shows a column view's preview widget keeps it by a
    // plain pointer, which it reads when it is shown or resized.
    if (auto* columns = qobject_cast<const QColumnView*>(ancestor); columns && object == columns->previewWidget()) {
      return "the preview widget of a column view";
    }
    if (auto* combo = qobject_cast<const QComboBox*>(ancestor)) {
      if (object == combo->lineEdit()) return "the line edit of a combo box";
      if (object == combo->view()) return "the view of a combo box";
    }
  }
  return nullptr;
}

}  // namespace

void refuseRelease(const HostObject& entry, const QObject* object) {
  if (object != nullptr && object == QCoreApplication::instance()) {
    throw CallRefused("the application is never released");
  }
  if (!entry.madeByProgram) {
    throw CallRefused("the object was made by Qt, not by the program, and Qt deletes it itself");
  }
  if (object == nullptr) return;
  if (qApp != nullptr && object == QApplication::style()) {
    throw CallRefused("the object is the application's style, which the application deletes");
  }
  if (const char* part = partOfAncestor(object)) {
    throw CallRefused(std::string("the object is ") + part + ", which Qt deletes itself");
  }
}

namespace {

/// Refuses `object` unless the program may release it; `purpose` says what
/// the call would do with it ("given to another object to keep", "deleted").
void refuseUnlessReleasable(const GeneratedCall& call, const QObject* object, std::string_view what,
                            std::string_view purpose) {
  if (object == nullptr) return;
  const auto handle = call.table.handleOf(object);
  const HostObject* entry = handle ? call.table.find(*handle) : nullptr;
  if (entry == nullptr) throw CallRefused(std::string(what) + ": the object no longer exists");
  try {
    refuseRelease(*entry, object);
  } catch (const CallRefused& refused) {
    throw CallRefused(std::string(what) + ": only what the program may release may be " + std::string(purpose) +
                      ": " + refused.what());
  }
}

}  // namespace

void refuseAdoption(const GeneratedCall& call, const QObject* object, std::string_view what) {
  refuseUnlessReleasable(call, object, what, "given to another object to keep");
  // Layouts, status bars and splitters drop a widget they hold when its
  // parent hears that the child went; one that tells its parent nothing (a
  // focus frame) stayed in their lists after it was deleted.
  if (object != nullptr && object->isWidgetType() &&
      static_cast<const QWidget*>(object)->testAttribute(Qt::WA_NoChildEventsForParent)) {
    throw CallRefused(std::string(what) + ": the widget tells its parent nothing of its going (as a focus frame), "
                                          "so the receiver would keep it after it went");
  }
}

void refuseDeletion(const GeneratedCall& call, const QObject* object, std::string_view what) {
  refuseUnlessReleasable(call, object, what, "deleted");
}

void refuseReplacedObject(const QObject* object, const QObject* replaced, std::string_view what) {
  if (object != nullptr && object == replaced) {
    throw CallRefused(std::string(what) +
                      ": the object is the one the call replaces, which Qt deletes before it takes the new one");
  }
}

namespace {

const HostObject& receiverEntry(const GeneratedCall& call) {
  const HostObject* entry = call.table.find(call.message.handle);
  if (entry == nullptr) throw CallRefused("the object no longer exists");
  return *entry;
}

}  // namespace

json releaseObject(GeneratedCall& call, QObject* object) {
  refuseRelease(receiverEntry(call), object);
  PendingUses& uses = call.table.pendingUses();
  if (uses.holds(call.table, call.message.handle)) {
    uses.defer(call.message.handle, [object = QPointer<QObject>(object)] {
      if (object) object->deleteLater();
    });
    return nullptr;
  }
  object->deleteLater();
  return nullptr;
}

json destroyValue(GeneratedCall& call) {
  const HostObject* entry = call.table.find(call.message.handle);
  if (entry == nullptr || !entry->isValue()) throw CallRefused("not a value object");
  PendingUses& uses = call.table.pendingUses();
  if (uses.holds(call.table, call.message.handle)) {
    uses.defer(call.message.handle, [&table = call.table, handle = call.message.handle] {
      table.removeValue(handle);
    });
    return nullptr;
  }
  call.table.removeValue(call.message.handle);
  return nullptr;
}

json destroyItem(GeneratedCall& call, std::function<void()> destroy) {
  const HostObject& entry = receiverEntry(call);
  refuseRelease(entry, entry.isItem() ? nullptr : entry.object.data());
  PendingUses& uses = call.table.pendingUses();
  if (uses.holds(call.table, call.message.handle)) {
    // The item may go meanwhile (its scene, view or parent deleted it): the
    // table's entry tells.
    uses.defer(call.message.handle, [&table = call.table, handle = call.message.handle,
                                     destroy = std::move(destroy)] {
      const HostObject* now = table.find(handle);
      const bool lives = now != nullptr && (now->isItem() ? now->item != nullptr : !now->object.isNull());
      if (lives) destroy();
    });
    return nullptr;
  }
  destroy();
  return nullptr;
}

}  // namespace vorn::uihost
