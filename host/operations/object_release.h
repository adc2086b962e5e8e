// Releasing on the program's word: "DeleteLater" of a QObject and the
// generated "Destroy<Class>" of a value object or an item. The one rule for
// all of them:
// - Only what the program made is released: what a constructor answered (a
//   value object, an item, a QObject), and the new objects that members such
//   as QMenuBar::addMenu(QString) or QMenu::addAction(QString) make at its
//   request. Objects Qt made and handed out (the application, its style, a
//   screen, the input method, style hints, the desktop widget, the
//   clipboard, a spin box's line edit, a scroll area's viewport, a main
//   window's menu bar) are refused with one line: Qt keeps pointers to them
//   and would use them after they went.
// - Objects of the program's that Qt took as a part of another (a scroll
//   area's viewport or scroll bar, a combo box's line edit or view, a tree
//   or table view's header, a column view's preview widget, the
//   application's style) are refused too, for the same reason.
// - An object the program may not release is not given away either: a
//   member that takes its argument as the receiver's own (a scroll area's
//   widget, a scene's style, a layout's widget) would delete it with the
//   receiver.
// - Nor is it given to a member that deletes its argument (an item
//   delegate's destroyEditor).
// - A setter that deletes the object it replaces is not given that object
//   again (a completer's own model, a combo box's item delegate).
// - A release of something that a call under way still uses (see
//   pending_uses.h) waits until no call uses it, and is then done; the
//   release is answered null at once either way.
// GUI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <string_view>
#include <nlohmann/json.hpp>

#include "host/routing/object_table.h"

namespace vorn::uihost {

struct GeneratedCall;

/// Throws CallRefused when the program may not release the entry `entry`
/// (whose QObject, if it is one, is `object`).
void refuseRelease(const HostObject& entry, const QObject* object);

/// Refuses giving `object` to a member that takes it as the receiver's own
/// (a child that goes with the receiver, or an object the receiver deletes
/// when it is replaced) unless the program may release it: what Qt or
/// another object keeps would go with a receiver that the program releases.
/// Null passes (Qt takes no object then). A widget that tells its parent
/// nothing of its coming and going (Qt::WA_NoChildEventsForParent, as a
/// focus frame) is refused too: its keeper would not hear it go.
void refuseAdoption(const GeneratedCall& call, const QObject* object, std::string_view what);

/// Refuses giving `object` to a member that deletes it (an item delegate's
/// destroyEditor) unless the program may release it, as its own
/// "DeleteLater" would be: the deletion goes through Qt's deferred delete,
/// and so waits, as a release does, for the calls that use the object.
/// Null passes.
void refuseDeletion(const GeneratedCall& call, const QObject* object, std::string_view what);

/// Refuses giving a member that deletes the object it replaces (a
/// completer's own model, a combo box's item delegate) that very object:
/// Qt deletes it before it takes the new one, and then uses what it
/// deleted. `replaced` is what the member would delete (null when Qt keeps
/// the object it replaces). Null passes.
void refuseReplacedObject(const QObject* object, const QObject* replaced, std::string_view what);

/// `object` when it is a child of `owner`, else null: the object that a
/// setter deletes when it replaces it only if it owns it.
template <class T>
T* childOf(T* object, const QObject* owner) {
  return object != nullptr && object->parent() == owner ? object : nullptr;
}

/// "DeleteLater": the object goes at the next turn of the event loop after
/// no call uses it any more.
nlohmann::json releaseObject(GeneratedCall& call, QObject* object);
/// "DestroyQSize": drops the receiver's value object from the table.
nlohmann::json destroyValue(GeneratedCall& call);
/// "Destroy<Item>": runs `destroy` (which may refuse, and then deletes the
/// item) now, or once no call uses the item any more.
nlohmann::json destroyItem(GeneratedCall& call, std::function<void()> destroy);

}  // namespace vorn::uihost
