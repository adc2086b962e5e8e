/*
 * Applies the rules for releasing an object to a change of its parent, then tests the new parent
 * for a cycle, and throws CallRefused when either forbids the move.
 */
#include "host/operations/reparenting.h"

#include <QObject>
#include <string>

#include "host/operations/generated_call.h"
#include "host/operations/object_release.h"
#include "host/operations/parent_cycles.h"

namespace vorn::uihost {

void refuseReparent(const GeneratedCall& call, const QObject* object, const QObject* parent, std::string_view what) {
  const HostObject* entry = call.table.find(call.message.handle);
  if (entry == nullptr) throw CallRefused("the object no longer exists");
  try {
    refuseRelease(*entry, object);
  } catch (const CallRefused& refused) {
    // Keeps the release rule's own reason behind a prefix that says why it matters to a move.
    throw CallRefused(std::string("only what the program may release may move: ") + refused.what());
  }
  if (parent != nullptr && isSelfOrAncestor(object, parent)) {
    throw CallRefused(std::string(what) + ": the object is the receiver itself or one of its descendants, "
                                          "which would close a cycle of parents");
  }
}

}  // namespace vorn::uihost
