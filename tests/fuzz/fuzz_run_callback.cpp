// Any payload text as a callback request, against a registry holding the
// application's kind of callable (one boolean, no result) and typed ones that
// echo what they were given. runCallback must refuse or run, never crash;
// whatever result text it gives reads back as JSON, and an echoing callable's
// result reads back as the argument it received.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/console_sink.h"
#include "callbacks/callback_registry.h"
#include "vorn/console.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "vorn/proxy_classes.h"
#include "callbacks/run_callback.h"
#include "vorn/value.h"
#include "protocol/wire.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

// What the last echoing callable received, written back as its result.
std::optional<vorn::Value> lastEchoed;

template <class T>
vorn::Callable echo() {
  return vorn::makeCallable([](T value) {
    lastEchoed = vorn::Value(value);
    return value;
  });
}

bool registerAll() {
  using namespace vorn;
  seams::setConsoleSink([](Stream, std::string_view) {});
  registerCallable(7, "ConnectClicked", makeCallable([](bool) {}));
  registerCallable(7, "ConnectTriggered", makeCallable([](bool) {}));
  registerCallable(1, "int", echo<std::int64_t>());
  registerCallable(1, "int8", echo<std::int8_t>());
  registerCallable(1, "uint32", echo<std::uint32_t>());
  registerCallable(2, "double", echo<double>());
  registerCallable(2, "float", echo<float>());
  registerCallable(3, "text", echo<std::string>());
  registerCallable(4, "widget", makeCallable([](Proxy<qt::QWidget> widget) {
                     lastEchoed = Value(widget);
                     return widget;
                   }));
  registerCallable(5, "array", echo<Array>());
  registerCallable(5, "object", echo<Object>());
  registerCallable(5, "any", echo<Value>());
  registerCallable(6, "mixed",
                   makeCallable([](std::uint16_t, Bytes, std::u32string, bool, Value) {}));
  registerCallable(8, "throws", makeCallable([](bool) -> bool { throw std::runtime_error("no"); }));
  registerCallable(9223372036854775808ULL, "big", makeCallable([]() { return 1; }));
  return true;
}

// The result text that an echoing callable must give for `payload`, taken
// from an independent reading of the payload, or nothing when the key's
// result is not predicted here (float rounds, the others echo nothing).
std::optional<std::string> predictedEcho(const std::string& payload) {
  std::optional<vorn::Value> decoded = vorn::readJson(payload);
  const vorn::Array* elements = decoded ? decoded->as<vorn::Array>() : nullptr;
  if (elements == nullptr || elements->size() != 3) return std::nullopt;
  const std::string* key = (*elements)[1].as<std::string>();
  if (key == nullptr) return std::nullopt;
  vorn::Value argument = (*elements)[2];
  vorn::fromWire(argument);
  if (*key == "int" || *key == "int8" || *key == "uint32") {
    const double* x = argument.as<double>();
    if (x == nullptr) return std::nullopt;
    const double t = std::trunc(*x);
    return t == 0 ? std::string("0") : std::to_string(static_cast<long long>(t));
  }
  if (*key == "text" || *key == "array" || *key == "object" || *key == "any" ||
      *key == "widget" || *key == "double") {
    vorn::toWire(argument);
    return vorn::writeJson(argument);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = registerAll();
  (void)registered;
  lastEchoed.reset();
  const std::string payload(reinterpret_cast<const char*>(data), size);
  const std::string result = vorn::runCallback(payload);
  if (!result.empty() && !vorn::readJson(result)) fail();
  if (lastEchoed) {
    // The callable ran: what it got, and so its result, is the payload's
    // argument unchanged (integers truncated).
    if (std::optional<std::string> predicted = predictedEcho(payload); predicted && *predicted != result) {
      fail();
    }
  }
  return 0;
}
