// What the generated typed API (include/vorn/qt/Q*.h, from
// tools/generate_qt_api.py) is built on: the base of every class wrapper,
// and the conversions of arguments and answers. Any thread; each operation
// sends one message with callHost and waits for its answer (nested
// callbacks are served meanwhile), except inside a vorn::Batch, which
// gathers the members whose answers are not read and the constructors. An answer that breaks the operation's
// rule prints why and throws OperationAbandoned (remote/toolkit_call.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <type_traits>
#include <vector>

#include "vorn/proxy.h"
#include "vorn/std_function.h"
#include "vorn/value.h"

namespace vorn {

struct HostValueRecord;

/// The count that the wrappers of one value object (QFont, QColor, QIcon,
/// ...) share: the host releases the object (Destroy<Class>) when the last
/// of them goes, unless it was kept. Counted in the record itself, so that
/// this header needs no <memory>. Any thread.
class HostValueShare {
 public:
  HostValueShare() = default;
  HostValueShare(const HostValueShare& other) : record_(other.record_) { retain(); }
  HostValueShare& operator=(const HostValueShare& other) {
    HostValueShare copy(other);
    std::swap(record_, copy.record_);
    return *this;
  }
  ~HostValueShare() { drop(); }

  /// The first share of `object`, a value object the host made for the program.
  static HostValueShare of(const ObjectProxy& object);
  /// Makes the last share go without a release: kept, or already destroyed.
  void keep() const;

 private:
  void retain() const {
    if (record_ != nullptr) retainRecord(record_);
  }
  void drop() const {
    if (record_ != nullptr) dropRecord(record_);
  }
  static void retainRecord(HostValueRecord* record);
  static void dropRecord(HostValueRecord* record);  // releases with the last share

  HostValueRecord* record_ = nullptr;
};

/// A host object seen through one of the generated class wrappers: its
/// proxy (handle and the wire class name it was made as).
///
/// Ownership follows Qt's. A wrapper of a QObject (widget, layout, action)
/// or of an item sends nothing when copied or dropped: the object lives until
/// deleteLater()/destroy() or its Qt parent deletes it. A value object that
/// the typed API made or got back (a create() or an answer of QFont, QColor,
/// QIcon, QPixmap, ...) is shared by its wrapper's copies and released in
/// the host when the last copy goes: inside a vorn::Batch the release is
/// gathered there, after the calls that use it; else it is sent at once and
/// waited for (the host answers it without running anything of the
/// program's). A release the host can no longer get (it has ended, or the
/// program is exiting) is dropped without a word. keepInHost() opts out.
/// A wrapper made from a bare proxy (QFont(proxy)) owns nothing.
///
/// A wrapper of a QObject or an item converts to a pointer to itself, so a
/// member that takes Qt's `const QWidget* parent` takes `widget`, `&widget`,
/// a temporary (`QLabel::create()`, alive until the call has been made) or
/// nullptr; a null wrapper passes null.
///
/// A default-constructed wrapper is null: `if (!label)` holds, and calling
/// a member on it prints "<Method> called without a receiver" and throws
/// OperationAbandoned.
class RemoteObject {
 public:
  // Copies only: wrappers derive from this base virtually, and a move
  // assignment through several paths would move from it more than once.
  RemoteObject(const RemoteObject&) = default;
  RemoteObject& operator=(const RemoteObject&) = default;
  // Qt's own member names (isNull, handle, ...) stay free for the wrappers.
  bool isNullObject() const { return object_.isNull(); }
  explicit operator bool() const { return !object_.isNull(); }
  std::uint64_t remoteHandle() const { return object_.handle(); }
  /// The wire class name; empty for a null wrapper.
  std::string_view remoteClassName() const { return object_.isNull() ? std::string_view() : object_.className(); }
  const ObjectProxy& remoteProxy() const { return object_; }
  /// For a value object: the host keeps it after the last copy of this
  /// wrapper goes (every copy, made before or after), until destroy() on one
  /// of them. Gives its proxy, a plain value that keeps nothing alive. No
  /// effect on objects that are not counted.
  const ObjectProxy& keepInHost() const;

 protected:
  RemoteObject() = default;
  explicit RemoteObject(const ObjectProxy& object) : object_(object) {}
  /// A Destroy<Class> message (or an item's): sent like remoteSend, and the
  /// copies' count then releases nothing more.
  void remoteDestroy(std::string_view method) const;
  /// The method form on this object; the answer decoded.
  Value remoteCall(std::string_view method, Array arguments) const;
  /// The method form of a member whose answer is not read: gathered inside
  /// a vorn::Batch (vorn/batch.h), else sent at once.
  void remoteSend(std::string_view method, Array arguments) const;
  /// A Connect message with the marker, registering `callable` first.
  void remoteConnect(std::string_view operation, struct Callable callable) const;

 private:
  friend void shareInProgram(RemoteObject& wrapper);

  ObjectProxy object_;
  HostValueShare share_;  // set for a counted value object only
};

/// Makes `wrapper`, of a value object the host has just made for the
/// program, the first of the copies that share it (the typed API's
/// definitions do this for each such create() and answer).
void shareInProgram(RemoteObject& wrapper);
template <class Wrapper>
Wrapper sharedInProgram(Wrapper wrapper) {
  shareInProgram(wrapper);
  return wrapper;
}

/// Runs a signal handler; an operation inside it that gave up
/// (OperationAbandoned, already reported) ends only that run.
void runHandler(const std::function<void()>& handler);

/// What calling a signal's member does: only the host emits signals, so it
/// prints "<Class>::<signal> is a signal: only the host emits it" and throws
/// OperationAbandoned. The member exists to be named: vorn::connect.
[[noreturn]] void refuseSignalCall(std::string_view qtClass, std::string_view signal);

/// The static form of a constructor or static function; the answer decoded.
Value callStatic(std::string_view operation, Array arguments);
/// The static form of a static function whose answer is not read: gathered
/// inside a vorn::Batch, else sent at once.
void sendStatic(std::string_view operation, Array arguments);
/// A constructor: answerExactObject of its answer; inside a vorn::Batch, a
/// proxy at once whose handle comes with the batch's answer.
ObjectProxy createObject(std::string_view operation, Array arguments, std::uint16_t kindIndex);

// ---- arguments ------------------------------------------------------------

/// An object argument: its proxy, or null for nullptr or a null wrapper.
Value objectArgument(const RemoteObject* object);
/// A value-object argument (QIcon, QFont, ...): its proxy.
Value valueArgument(const RemoteObject& value);
/// A plain value's array (QSize, QRect, ...): whole numbers, or any numbers
/// for the F forms.
Value integersArgument(std::initializer_list<std::int64_t> numbers);
Value numbersArgument(std::initializer_list<double> numbers);

/// An out parameter's argument: the value its variable holds going in, or
/// null when `target` is null (nothing wanted back).
template <class T>
Value outArgument(const T* target) {
  if (target == nullptr) return Value();
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
    return Value(*target);
  } else if constexpr (std::is_floating_point_v<T>) {
    return Value(static_cast<double>(*target));
  } else if constexpr (std::is_unsigned_v<T>) {
    return Value(static_cast<std::uint64_t>(*target));
  } else {
    return Value(static_cast<std::int64_t>(*target));
  }
}

// ---- answers ----------------------------------------------------------------
// Each checks the decoded answer against the operation's rule.

bool answerBool(std::string_view operation, const Value& answer);
std::int64_t answerInteger(std::string_view operation, const Value& answer);
double answerNumber(std::string_view operation, const Value& answer);
std::string answerText(std::string_view operation, const Value& answer);
/// A Base64 text, decoded.
Bytes answerBytes(std::string_view operation, const Value& answer);
std::vector<std::string> answerTexts(std::string_view operation, const Value& answer);
/// A plain value's array of `count` numbers, each truncated toward zero
/// (QSize, QRect, ...).
std::vector<std::int64_t> answerIntegers(std::string_view operation, const Value& answer, std::size_t count);
/// The same of any numbers (QSizeF, QRectF, ...).
std::vector<double> answerNumbers(std::string_view operation, const Value& answer, std::size_t count);
/// An array of anything (lists), or any value (QVariant), as decoded.
Array answerArray(std::string_view operation, const Value& answer);
/// An object of the kind at `kindIndex` or of a kind derived from it; null
/// (a null proxy) only when the host answered null.
ObjectProxy answerObject(std::string_view operation, const Value& answer, std::uint16_t kindIndex);
/// An object made as the kind at `kindIndex` itself, never null: the answer
/// of a constructor, and of the members that make their answer
/// (tools/qt_api/policy.py EXACT_OBJECT_ANSWERS).
ObjectProxy answerExactObject(std::string_view operation, const Value& answer, std::uint16_t kindIndex);

/// The answer of a member with `outs` out parameters: the array [result,
/// out1, ...] of 1 + outs elements.
Array answerWithOuts(std::string_view operation, const Value& answer, std::size_t outs);

/// Writes an out parameter's answered value to the caller's variable; nothing
/// when `target` is null (not wanted, and answered null).
template <class T>
void fillOut(std::string_view operation, const Value& part, T* target) {
  if (target == nullptr) return;
  if constexpr (std::is_same_v<T, bool>) {
    *target = answerBool(operation, part);
  } else if constexpr (std::is_same_v<T, std::string>) {
    *target = answerText(operation, part);
  } else if constexpr (std::is_floating_point_v<T>) {
    *target = static_cast<T>(answerNumber(operation, part));
  } else {
    *target = static_cast<T>(answerInteger(operation, part));
  }
}

}  // namespace vorn
