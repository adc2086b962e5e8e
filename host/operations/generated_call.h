// What the generated dispatch (host/generated/) is written against: the
// call it serves, its tables' records, and one reader per argument kind and
// one writer per result kind. Every reader throws CallRefused naming the
// argument when the JSON value does not fit, so a wrong call is answered
// null with one line, never passed on to Qt. GUI thread only.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/callbacks/callback_delivery.h"
#include "host/operations/argument_checks.h"
#include "host/operations/coordinate_bounds.h"
#include "host/operations/dialog_runs.h"
#include "host/operations/cost_bounds.h"
#include "host/operations/image_bounds.h"
#include "host/operations/indexed_images.h"
#include "host/operations/call_arguments.h"
#include "host/routing/call_message.h"
#include "host/routing/host_value.h"
#include "host/operations/followed_values.h"
#include "host/operations/text_bounds.h"
#include "host/operations/text_table_checks.h"
#include "host/operations/object_release.h"
#include "host/operations/plain_values.h"
#include "host/routing/object_table.h"
#include "host/callbacks/signal_connections.h"
#include "host/operations/value_conversion.h"
#include "host/operations/window_coordinates.h"

namespace vorn::uihost {

/// What a member that answers later ("Exec") takes its answer's channel
/// from: the served call, and the dialogs that answer when they finish.
struct LaterAnswers {
  DialogRuns& dialogs;
  ServedCall& call;
  bool deferred = false;  ///< set when the member took the call's channel
};

/// One call as a generated function sees it.
struct GeneratedCall {
  ObjectTable& table;
  SignalConnections& signalConnections;
  const CallMessage& message;
  /// The method's receiver, as a pointer to the class that declares it
  /// (null for constructors and static functions).
  void* self = nullptr;
  /// Null where no call is served (an in-process benchmark): a member that
  /// answers later is then refused.
  LaterAnswers* later = nullptr;

  const nlohmann::json& arg(std::size_t i) const { return message.args[i]; }
};

using GeneratedFunction = nlohmann::json (*)(GeneratedCall& call);
/// Converts a receiver pointer (a QObject*, or a value object's own class)
/// to the class that declares the member.
using ReceiverCast = void* (*)(void* receiver);

struct GeneratedMember {
  std::string_view wire;  // "SetText", "ConnectClicked2", "widgets.NewQLabel2"
  GeneratedFunction run;
  ReceiverCast cast;      // methods only
  std::uint8_t arity;
};

/// How a class's receivers are held: QObjects, value objects of the table,
/// or items (as their family's root class).
enum class ReceiverKind : std::uint8_t { Object, Value, Item };

struct GeneratedClass {
  std::string_view wire;  // "widgets.QLabel"
  const GeneratedMember* members;  // visible members, ascending wire names
  std::size_t count;
  ReceiverKind receivers;
};

// ---- arguments ----------------------------------------------------------

bool readBool(const nlohmann::json& value, std::string_view what);

template <class T>
T readInt(const nlohmann::json& value, std::string_view what) {
  constexpr auto lo = std::numeric_limits<T>::min();
  constexpr auto hi = std::numeric_limits<T>::max();
  // Beyond 2^53 a JSON number is no longer exact; the range stops there.
  constexpr std::int64_t kExact = 9007199254740992LL;
  const std::int64_t min = std::is_signed_v<T> ? std::max<std::int64_t>(lo, -kExact) : 0;
  const std::int64_t max = static_cast<std::uint64_t>(hi) > static_cast<std::uint64_t>(kExact)
                               ? kExact
                               : static_cast<std::int64_t>(hi);
  return static_cast<T>(integerArg(value, what, min, max));
}

/// An integer that sizes pixels of an image, icon or font: -1..4096 (-1 is
/// Qt's "unset"), so that no call makes the host allocate gigabytes.
int readPixelSide(const nlohmann::json& value, std::string_view what);
/// The same bound for a floating-point size.
double readPixelLength(const nlohmann::json& value, std::string_view what);
/// Refuses a QSize or QSizeF argument beyond the same bound.
void refuseLargePixelSize(double width, double height, std::string_view what);

/// Refuses the call with `why` unless `holds`: the receiver's state or an
/// argument in which Qt's own member would crash.
inline void refuseUnless(bool holds, const char* why) {
  if (!holds) throw CallRefused(why);
}

/// True when `rect`, a rectangle of the widget `target` to grab, lies within
/// the pixel bound once its negative sides are read as Qt reads them (up to
/// the widget's edge), so that Qt's sums over it cannot overflow and the
/// pixmap it paints into can be made: a rectangle that begins past the
/// widget's edge has a negative side then, which Qt still paints into a
/// null pixmap through an inactive painter.
inline bool isGrabbable(const QObject* target, const QRect& rect) {
  constexpr int bound = 4096;
  for (int v : {rect.left(), rect.top(), rect.width(), rect.height()}) {
    if (v < -bound || v > bound) return false;
  }
  const auto* widget = qobject_cast<const QWidget*>(target);
  if (widget == nullptr) return true;  // Qt grabs nothing of a non-widget
  const long long width = rect.width() < 0 ? static_cast<long long>(widget->width()) - rect.x() : rect.width();
  const long long height = rect.height() < 0 ? static_cast<long long>(widget->height()) - rect.y() : rect.height();
  return width >= 0 && width <= bound && height >= 0 && height <= bound;
}

/// True when a grab of `rect` of the widget `target` (a rectangle that
/// isGrabbable) has no pixels once its negative sides are read as Qt reads
/// them. Qt answers a null pixmap for it, but paints the widgets under the
/// rectangle into it first through an inactive painter, on which a style's
/// frame (a group box's, in Fusion) reads a pixmap that is not there.
inline bool grabsNoPixels(const QObject* target, const QRect& rect) {
  const auto* widget = qobject_cast<const QWidget*>(target);
  if (widget == nullptr) return false;  // Qt's own answer for a non-widget
  const int width = rect.width() < 0 ? widget->width() - rect.x() : rect.width();
  const int height = rect.height() < 0 ? widget->height() - rect.y() : rect.height();
  return width == 0 || height == 0;
}

/// True for the widget attributes that a program may set: not Qt's own
/// record of the widget's state in the window system (the WA_WState_
/// attributes, which Qt's documentation leaves out as internal: a widget
/// marked visible that was never shown was closed through a window it did
/// not have), and not WA_PaintOnScreen, which has Qt paint through the
/// widget's own paint engine, which no widget that the host makes has.
inline bool isSettableWidgetAttribute(Qt::WidgetAttribute attribute) {
  switch (attribute) {
    case Qt::WA_PaintOnScreen:
    case Qt::WA_WState_Visible:
    case Qt::WA_WState_Hidden:
    case Qt::WA_WState_Created:
    case Qt::WA_WState_CompressKeys:
    case Qt::WA_WState_InPaintEvent:
    case Qt::WA_WState_Reparented:
    case Qt::WA_WState_ConfigPending:
    case Qt::WA_WState_Polished:
    case Qt::WA_WState_OwnSizePolicy:
    case Qt::WA_WState_ExplicitShowHide:
    case Qt::WA_WState_WindowOpacitySet:
    case Qt::WA_WState_AcceptedTouchBeginEvent:
      return false;
    default:
      return true;
  }
}

/// True when `to` is `from` or one of its parents, across windows too: the
/// chain that QWidget::mapTo and mapFrom walk without checking its end.
template <class W>
bool isOnParentChain(const W* from, const W* to) {
  for (const W* w = from; w != nullptr; w = w->parentWidget()) {
    if (w == to) return true;
  }
  return false;
}

double readFloat(const nlohmann::json& value, std::string_view what);

/// One of `allowed` (sorted), as the enumeration E.
template <class E>
E readEnum(const nlohmann::json& value, std::string_view what, const long long* allowed,
           std::size_t count) {
  const long long n = integerArg(value, what, std::numeric_limits<int>::min(),
                                 std::numeric_limits<unsigned int>::max());
  if (!std::binary_search(allowed, allowed + count, n)) {
    throw CallRefused(std::string(what) + ": " + std::to_string(n) + " is no value of the enumeration");
  }
  return static_cast<E>(n);
}

/// A combination of the flag bits in `mask`.
template <class F>
F readFlags(const nlohmann::json& value, std::string_view what, long long mask) {
  const long long n = integerArg(value, what, std::numeric_limits<int>::min(),
                                 std::numeric_limits<unsigned int>::max());
  if ((n & ~mask) != 0) throw CallRefused(std::string(what) + ": bits outside the flags");
  return F(static_cast<typename F::enum_type>(n));
}

/// Window flags whose type part is one of Qt's window types: another type
/// makes Qt treat a widget without parent as a child and crash. The
/// desktop's type is refused too: it is the desktop widget's alone.
Qt::WindowFlags readWindowFlags(const nlohmann::json& value, std::string_view what);

QString readText(const nlohmann::json& value, std::string_view what);
/// A text that Qt parses at a cost growing faster than its length, refused
/// beyond `bound` (host/operations/text_bounds.h).
QString readBoundedText(const nlohmann::json& value, std::string_view what, TextBound bound);
/// A Base64 text.
QByteArray readBytes(const nlohmann::json& value, std::string_view what);
QStringList readTextList(const nlohmann::json& value, std::string_view what);
/// null, booleans, numbers, texts, arrays, objects; ObjectReferences to
/// QObjects become QObject pointers.
QVariant readVariant(const nlohmann::json& value, const ObjectTable& table, std::string_view what);

/// The live object an ObjectReference names, of Qt class `qtClass` or
/// derived; null only when `nullable`.
QObject* readObjectOf(const nlohmann::json& value, const ObjectTable& table,
                      std::string_view qtClass, bool nullable, std::string_view what);

template <class T>
T* readObject(const nlohmann::json& value, GeneratedCall& call, std::string_view qtClass,
              bool nullable, std::string_view what) {
  return static_cast<T*>(readObjectOf(value, call.table, qtClass, nullable, what));
}

/// Refuses an object argument that is the receiver itself or one of its
/// ancestors (for a layout, also its widget's): making it a child of the
/// receiver would close a parent cycle, in which Qt loops for ever.
void refuseAncestor(const QObject* argument, const QObject* receiver, std::string_view what);

/// The value object an ObjectReference names, exactly of `wireClass`.
HostValue& readValueOf(const nlohmann::json& value, const ObjectTable& table,
                       std::string_view wireClass, std::string_view what);

template <class T>
const T& readValue(const nlohmann::json& value, GeneratedCall& call, std::string_view wireClass,
                   std::string_view what) {
  return *static_cast<const T*>(readValueOf(value, call.table, wireClass, what).self());
}

/// An optional out parameter (`bool* ok = nullptr`): the program passes
/// null, and Qt writes nothing back.
template <class Pointer>
Pointer readAbsent(const nlohmann::json& value, std::string_view what) {
  if (!value.is_null()) throw CallRefused(std::string(what) + ": expected null (an optional out parameter)");
  return nullptr;
}

/// An out parameter's local: the value the program's variable holds going
/// in, and whether the program wants the value back (it sent null when not).
/// Qt always gets the local's address, never a null pointer: some members
/// write through the pointer unchecked (QMatrix::map, QTextCursor::
/// selectedTableCells).
template <class T>
struct OutLocal {
  T value{};
  bool wanted = false;
};

/// The local of an out parameter, its value going in read by `readElement`;
/// null gives a value-initialized local that is not answered (refused
/// unless `nullable`, as a reference always has a variable).
template <class T, class Reader>
OutLocal<T> readOut(const nlohmann::json& value, std::string_view what, bool nullable, Reader readElement) {
  if (value.is_null()) {
    if (!nullable) throw CallRefused(std::string(what) + ": expected a value (an in-out parameter)");
    return OutLocal<T>{};
  }
  return OutLocal<T>{readElement(value), true};
}

/// What Qt is given for an out pointer: the local's address.
template <class T>
T* outTarget(OutLocal<T>& local) {
  return &local.value;
}

/// An out parameter's value after the call, or null when none was wanted.
template <class T, class Writer>
nlohmann::json answerOut(const OutLocal<T>& local, Writer writeElement) {
  return local.wanted ? nlohmann::json(writeElement(local.value)) : nlohmann::json(nullptr);
}

/// The table entry an item argument names: a live item, or a live QObject
/// (which may also be an item of the family: a QGraphicsObject, a QLayout).
const HostObject& readItemEntry(const nlohmann::json& value, const ObjectTable& table,
                                std::string_view what);
[[noreturn]] void refuseItemArgument(std::string_view what);

/// An item argument of class T, whose family's root class is Root; null only
/// when `nullable`.
template <class T, class Root>
T* readItem(const nlohmann::json& value, GeneratedCall& call, bool nullable, std::string_view what) {
  if (value.is_null() && nullable) return nullptr;
  const HostObject& entry = readItemEntry(value, call.table, what);
  T* item = nullptr;
  if (entry.isItem()) {
    if (*entry.itemFamily == typeid(Root)) item = dynamic_cast<T*>(static_cast<Root*>(entry.item));
  } else {
    item = dynamic_cast<T*>(entry.object.data());
  }
  if (item == nullptr) refuseItemArgument(what);
  return item;
}

/// Refuses a list that names one item twice: Qt would take it twice, and
/// delete it twice.
template <class List>
void refuseRepeatedItems(const List& items, std::string_view what) {
  for (auto i = items.begin(); i != items.end(); ++i) {
    if (std::find(items.begin(), i, *i) != i) throw CallRefused(std::string(what) + ": an item is listed twice");
  }
}

/// An array, each element read by `readElement`.
template <class List, class Reader>
List readList(const nlohmann::json& value, std::string_view what, Reader readElement) {
  if (!value.is_array()) throw CallRefused(std::string(what) + ": expected an array");
  List list;
  for (const auto& element : value) list.push_back(readElement(element));
  return list;
}

// ---- results --------------------------------------------------------------

template <class F>
nlohmann::json answerFlags(F flags) {
  return static_cast<long long>(static_cast<typename F::Int>(flags));
}
template <class E>
nlohmann::json answerEnum(E value) {
  return static_cast<long long>(value);
}
nlohmann::json answerText(const QString& text);
nlohmann::json answerBytes(const QByteArray& bytes);
nlohmann::json answerTextList(const QStringList& list);
nlohmann::json answerVariant(const QVariant& value, ObjectTable& table);

/// A new value object in the table, answered as its ObjectReference.
nlohmann::json answerNewValue(std::shared_ptr<HostValue> value, ObjectTable& table,
                              const char* wireClass);
template <class T>
nlohmann::json answerValue(T value, ObjectTable& table, const char* wireClass) {
  return answerNewValue(std::make_shared<HostValueOf<T>>(std::move(value)), table, wireClass);
}

/// An item answered: a QObject as an object, an item the host made as its
/// handle (a new one stays the table's until it is destroyed or whatever it
/// is given to deletes it). An item Qt made itself is refused: nothing would
/// tell the host when Qt deletes it.
nlohmann::json answerLiveItem(void* root, QObject* object, ObjectTable& table, const char* wireClass);
template <class Root>
nlohmann::json answerItem(const Root* item, ObjectTable& table, const char* wireClass) {
  if (item == nullptr) return nullptr;
  auto* root = const_cast<Root*>(item);
  return answerLiveItem(root, dynamic_cast<QObject*>(root), table, wireClass);
}
/// answerItem() for an item a constructor made for the program.
template <class Root>
nlohmann::json answerNewItem(Root* item, ObjectTable& table, const char* wireClass) {
  if (auto* object = dynamic_cast<QObject*>(item)) return answerNewObject(object, table, "");
  return answerItem<Root>(item, table, wireClass);
}

template <class List, class Writer>
nlohmann::json answerList(const List& list, Writer writeElement) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& element : list) array.push_back(writeElement(element));
  return array;
}

// ---- members with their own rules ----------------------------------------

// "DeleteLater" and "Destroy<Class>": object_release.h.

/// A signal's Connect: the marker and key of the message, then one
/// connection per (handle, key); `connect` makes it with a forwarder that
/// calls deliver(arguments). Answers null.
using SignalForwarder = std::function<void(nlohmann::json arguments)>;
nlohmann::json connectSignal(GeneratedCall& call,
                             const std::function<QMetaObject::Connection(SignalForwarder)>& connect);
/// Delivers a signal's arguments, converted inside Qt's signal emission: an
/// argument that cannot be sent (an item Qt made itself, an object of a
/// restricted class) drops this delivery with one line instead of throwing
/// into Qt. `sender` counts as used by a call under way until the delivery
/// returns: a handler's nested calls cannot release it in mid-emission.
void deliverSignal(const SignalForwarder& deliver, ObjectTable& table, QObject* sender,
                   const std::function<nlohmann::json()>& arguments);
/// A signal's Disconnect: drops every connection that Connect made for the
/// receiver and this signal. Answers null.
nlohmann::json disconnectSignal(GeneratedCall& call);

}  // namespace vorn::uihost
