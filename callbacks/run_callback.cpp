/*
 * Turns one callback payload, a JSON array of handle, key and arguments, into a call of the
 * registered callable and its result into JSON text. runCallback checks the array's shape, looks
 * the callable up, converts each argument to the declared parameter type and only then invokes it.
 * The first check that fails, or an exception from the callable, prints one line that ends with
 * the payload, and the answer is empty text. A callable without a result gives empty text too, but
 * prints nothing.
 */
#include "callbacks/run_callback.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "vorn/console.h"
#include "base/utf8.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "protocol/wire.h"

namespace vorn {
namespace {

// A number truncated toward zero, when the result fits I.
template <class I>
std::optional<Value> truncatedTo(double x) {
  // NaN compares false with both bounds below, so it would pass the range test and reach the cast,
  // which is undefined for it.
  if (std::isnan(x)) return std::nullopt;
  const double t = std::trunc(x);
  // Both bounds are powers of two (or 0), so they are exact as doubles.
  constexpr double lowest = static_cast<double>(std::numeric_limits<I>::min());
  // This is max + 1, reached without overflowing I: for int8_t, 127 / 2 + 1 = 64, doubled to 128.
  // The 64-bit maxima have no exact double, hence an exclusive bound instead of a test against
  // max.
  constexpr double beyond = 2.0 * static_cast<double>(std::numeric_limits<I>::max() / 2 + 1);
  // The test sees the truncated number, so for int8_t 127.9 gives 127 and -128.9 gives -128, while
  // 128 is refused. For unsigned types -0.5 becomes 0 and -1 is refused.
  if (t < lowest || t >= beyond) return std::nullopt;
  return Value(static_cast<I>(t));
}

std::string_view describeKind(ParamKind kind) {
  switch (kind) {
    case ParamKind::Bool: return "boolean";
    case ParamKind::Int8: return "8-bit integer";
    case ParamKind::Int16: return "16-bit integer";
    case ParamKind::Int32: return "32-bit integer";
    case ParamKind::Int64: return "64-bit integer";
    case ParamKind::Uint8: return "unsigned 8-bit integer";
    case ParamKind::Uint16: return "unsigned 16-bit integer";
    case ParamKind::Uint32: return "unsigned 32-bit integer";
    case ParamKind::Uint64: return "unsigned 64-bit integer";
    case ParamKind::Float32: return "32-bit float";
    case ParamKind::Float64: return "64-bit float";
    case ParamKind::Text: return "text";
    case ParamKind::Bytes: return "byte array";
    case ParamKind::CodePoints: return "code points";
    case ParamKind::Proxy: return "proxy";
    case ParamKind::Array: return "array";
    case ParamKind::Object: return "object";
    case ParamKind::Any: return "value";
  }
  // The switch has no default label, so compilers can warn when a new ParamKind lacks a case; this
  // line serves values outside the enumeration.
  return "value";
}

std::string_view describeValue(const Value& value) {
  if (value.isNothing()) return "null";
  if (value.is<bool>()) return "a boolean";
  if (value.is<double>()) return "a number";
  if (value.is<std::string>()) return "a text";
  if (value.is<ObjectProxy>()) return "a proxy";
  if (value.is<Array>()) return "an array";
  if (value.is<Object>()) return "an object";
  return "a value";
}

std::string describeParam(const ParamType& type) {
  std::string text(describeKind(type.kind));
  if (type.kind == ParamKind::Proxy && type.proxyKind != nullptr) {
    text += " of ";
    text += type.proxyKind->wireName;
  }
  return text;
}

// Keeps a refusal message on one line whatever the payload holds.
std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A backslash is copied unchanged, so the output is for reading and cannot be turned back into
  // the exact payload.
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += oneLine(text);
  out += '"';
  return out;
}

void report(std::string_view prefix, std::string_view reason, const std::string& payload) {
  std::string line(prefix);
  line += reason;
  line += ": ";
  line += oneLine(payload);
  printErr(line);
}

void refuse(std::string_view reason, const std::string& payload) {
  report("callback request refused: ", reason, payload);
}

}  // namespace

// Branches on what the argument holds, then accepts only the kinds that fit it: true is no number,
// and the text "1" is no integer. The returned Value must hold exactly the alternative that
// Param<T>::take reads with std::get in callable_impl.h, or that call throws.
std::optional<Value> convertCallbackArgument(Value argument, const ParamType& type) {
  // Tested before Any, so a null is refused even by a parameter that takes every other value.
  if (argument.isNothing()) return std::nullopt;
  if (type.kind == ParamKind::Any) return argument;

  if (const bool* b = argument.as<bool>()) {
    if (type.kind == ParamKind::Bool) return Value(*b);
    return std::nullopt;
  }
  if (const double* x = argument.as<double>()) {
    switch (type.kind) {
      case ParamKind::Int8: return truncatedTo<std::int8_t>(*x);
      case ParamKind::Int16: return truncatedTo<std::int16_t>(*x);
      case ParamKind::Int32: return truncatedTo<std::int32_t>(*x);
      case ParamKind::Int64: return truncatedTo<std::int64_t>(*x);
      case ParamKind::Uint8: return truncatedTo<std::uint8_t>(*x);
      case ParamKind::Uint16: return truncatedTo<std::uint16_t>(*x);
      case ParamKind::Uint32: return truncatedTo<std::uint32_t>(*x);
      case ParamKind::Uint64: return truncatedTo<std::uint64_t>(*x);
      case ParamKind::Float32:
        // Written as a negation so that NaN, for which the comparison is false, is refused along
        // with infinities and numbers such as 1e39. Precision may still be lost in the cast.
        if (!(std::fabs(*x) <= static_cast<double>(FLT_MAX))) return std::nullopt;
        return Value(static_cast<float>(*x));
      case ParamKind::Float64: return Value(*x);
      default: return std::nullopt;
    }
  }
  if (std::string* text = argument.as<std::string>()) {
    switch (type.kind) {
      case ParamKind::Text: return Value(std::move(*text));
      // Takes the string's bytes as they stand: an é in UTF-8 gives two bytes here, but a single
      // code point in the case below.
      case ParamKind::Bytes: return Value(Bytes(text->begin(), text->end()));
      case ParamKind::CodePoints: {
        std::optional<std::vector<std::uint32_t>> points = decodeUtf8(*text);
        if (!points) return std::nullopt;
        return Value(std::move(*points));
      }
      default: return std::nullopt;
    }
  }
  if (const ObjectProxy* proxy = argument.as<ObjectProxy>()) {
    // The order matters: both null tests must come before isA, which goes through the two kind
    // pointers.
    if (type.kind != ParamKind::Proxy || type.proxyKind == nullptr || proxy->isNull() ||
        !proxy->kind()->isA(*type.proxyKind)) {
      return std::nullopt;
    }
    return argument;
  }
  if (argument.is<Array>()) {
    if (type.kind == ParamKind::Array) return argument;
    return std::nullopt;
  }
  if (argument.is<Object>()) {
    if (type.kind == ParamKind::Object) return argument;
    return std::nullopt;
  }
  return std::nullopt;
}

std::string runCallback(const std::string& payload) {
  std::optional<Value> decoded = readJson(payload);
  // elements, and later number and key, point into decoded, which therefore has to stay alive and
  // in place until the arguments are converted.
  Array* elements = decoded ? decoded->as<Array>() : nullptr;
  if (elements == nullptr) {
    refuse("the payload is not one JSON array", payload);
    return {};
  }
  // Two elements are enough for a callable without parameters. This check also keeps the
  // subtraction of 2 further down from wrapping around.
  if (elements->size() < 2) {
    refuse("the payload has fewer than two elements", payload);
    return {};
  }
  const double* number = (*elements)[0].as<double>();
  if (number == nullptr) {
    refuse("element 0 (the handle) is not a number", payload);
    return {};
  }
  const std::string* key = (*elements)[1].as<std::string>();
  if (key == nullptr) {
    refuse("element 1 (the key) is not a string", payload);
    return {};
  }
  const std::uint64_t handle = handleFromNumber(*number);
  std::shared_ptr<const Callable> callable = findCallable(handle, *key);
  if (!callable) {
    refuse("no callable for handle " + std::to_string(handle) + " and key " + quoted(*key), payload);
    return {};
  }
  // For [7,"k",true,3] the size is 4, so 2 arguments are given and the callable must declare
  // exactly 2 parameters.
  const std::size_t given = elements->size() - 2;
  if (given != callable->params.size()) {
    refuse("the callable takes " + std::to_string(callable->params.size()) +
               " argument(s), the request gives " + std::to_string(given),
           payload);
    return {};
  }

  // All arguments are converted before the call, so a refused one means that the callable has not
  // run at all.
  std::vector<Value> args;
  args.reserve(given);
  for (std::size_t i = 0; i < given; ++i) {
    Value& element = (*elements)[i + 2];
    // Works on the element in place, so it has to come before the element is described and
    // converted.
    fromWire(element);
    // Taken before the move below, after which the element no longer tells what it held; the view
    // refers to a string literal and stays valid.
    const std::string_view what = describeValue(element);
    std::optional<Value> converted = convertCallbackArgument(std::move(element), callable->params[i]);
    if (!converted) {
      refuse("argument " + std::to_string(i) + " is " + std::string(what) +
                 ", which a parameter of kind " + describeParam(callable->params[i]) +
                 " does not take",
             payload);
      return {};
    }
    args.push_back(std::move(*converted));
  }

  std::optional<Value> result;
  // Run as a CallbackQueue task, this call has no other handler above it: an exception that got
  // out would end the delivery thread's function and with it the process.
  try {
    result = callable->invoke(args);
  } catch (const std::exception& e) {
    report("callback failed: ", e.what(), payload);
    return {};
  } catch (...) {
    report("callback failed: ", "unknown exception", payload);
    return {};
  }
  // invokeWith returns no value for a void callable; that is a normal end, so nothing is printed.
  if (!result) return {};
  toWire(*result);
  return writeJson(*result).value_or(std::string());
}

}  // namespace vorn
