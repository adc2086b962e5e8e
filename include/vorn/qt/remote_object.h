// What the generated typed API (include/vorn/qt/Q*.h, from
// tools/generate_qt_api.py) is built on: the base of every class wrapper,
// and the conversions of arguments and answers. Any thread; each operation
// sends one message with callHost and waits for its answer (nested
// callbacks are served meanwhile), except inside a vorn::Batch, which
// gathers the members whose answers are not read and the constructors. An answer that breaks the operation's
// rule prints why and throws OperationAbandoned (remote/toolkit_call.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vorn/proxy.h"
#include "vorn/std_function.h"
#include "vorn/value.h"

namespace vorn {

/// A host object seen through one of the generated class wrappers: its
/// proxy (handle and the wire class name it was made as). Copying sends
/// nothing; so does dropping it.
class RemoteObject {
 public:
  // Copies only: wrappers derive from this base virtually, and a move
  // assignment through several paths would move from it more than once.
  RemoteObject(const RemoteObject&) = default;
  RemoteObject& operator=(const RemoteObject&) = default;
  // Qt's own member names (isNull, handle, ...) stay free for the wrappers.
  bool isNullObject() const { return object_.isNull(); }
  std::uint64_t remoteHandle() const { return object_.handle(); }
  std::string_view remoteClassName() const { return object_.className(); }
  const ObjectProxy& remoteProxy() const { return object_; }

 protected:
  RemoteObject() = default;
  explicit RemoteObject(const ObjectProxy& object) : object_(object) {}
  /// The method form on this object; the answer decoded.
  Value remoteCall(std::string_view method, Array arguments) const;
  /// The method form of a member whose answer is not read: gathered inside
  /// a vorn::Batch (vorn/batch.h), else sent at once.
  void remoteSend(std::string_view method, Array arguments) const;
  /// A Connect message with the marker, registering `callable` first.
  void remoteConnect(std::string_view operation, struct Callable callable) const;

 private:
  ObjectProxy object_;
};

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
/// A constructor: answerObject of its answer; inside a vorn::Batch, a proxy
/// at once whose handle comes with the batch's answer.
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
