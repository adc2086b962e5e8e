/*
 * Turns the JSON arguments of a call into Qt and C++ values, testing the JSON type before each
 * read so that a misfit ends in CallRefused with the argument's name. Object arguments take a
 * longer path: the reference's shape, class name and handle are checked in turn, the handle is
 * looked up in the object table, and objectArg or pixmapArg then checks what the entry holds.
 */
#include "host/operations/call_arguments.h"

#include <cmath>
#include <string>

#include "host/routing/call_message.h"
#include "host/routing/wire_class.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

namespace {

[[noreturn]] void refuse(std::string_view what, std::string_view problem) {
  std::string text(what);
  text += ": ";
  text += problem;
  throw CallRefused(text);
}

}  // namespace

const HostObject& entryOfReference(const nlohmann::json& value, const ObjectTable& table,
                                   std::string_view what) {
  // Comes first because the reads below index a const JSON object, where a missing key is
  // undefined behaviour.
  if (!isObjectReference(value)) refuse(what, "expected an object reference");
  const std::string wireClass = value[protocol::kClassNameKey].get<std::string>();
  if (qtClassOfWire(wireClass).empty()) refuse(what, "unknown class " + wireClass);
  const auto handle = handleFromJson(value[protocol::kPointerKey]);
  if (!handle) refuse(what, "not a valid handle");
  const HostObject* entry = table.find(*handle);
  if (entry == nullptr) {
    refuse(what, (table.wasIssued(*handle) ? "the object no longer exists: handle " : "unknown handle ") +
                     std::to_string(*handle));
  }
  return *entry;
}

void expectArgCount(const nlohmann::json& args, std::size_t count) {
  if (args.size() != count) {
    throw CallRefused("expected " + std::to_string(count) + " argument(s), got " +
                      std::to_string(args.size()));
  }
}

QString textArg(const nlohmann::json& value, std::string_view what) {
  if (!value.is_string()) refuse(what, "expected a text");
  return QString::fromStdString(value.get<std::string>());
}

bool boolArg(const nlohmann::json& value, std::string_view what) {
  if (!value.is_boolean()) refuse(what, "expected true or false");
  return value.get<bool>();
}

std::int64_t integerArg(const nlohmann::json& value, std::string_view what, std::int64_t min,
                        std::int64_t max) {
  if (!value.is_number()) refuse(what, "expected a number");
  // The JSON library parses a non-negative integer as unsigned, so -7 returns from this branch
  // while 7 goes on below and is read as a double, just like 7.0.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto n = value.get<std::int64_t>();
    if (n < min || n > max) refuse(what, "number out of range");
    return n;
  }
  const double number = value.get<double>();
  // Infinity equals its own floor, so the floor test alone would let it through; 7.5 fails because
  // its floor is 7.
  if (!std::isfinite(number) || std::floor(number) != number) refuse(what, "expected a whole number");
  // Tested before the cast, since converting a double that does not fit the integer type is
  // undefined. With the default limits 2147483648 is refused here.
  if (number < static_cast<double>(min) || number > static_cast<double>(max)) {
    refuse(what, "number out of range");
  }
  return static_cast<std::int64_t>(number);
}

double numberArg(const nlohmann::json& value, std::string_view what) {
  if (!value.is_number()) refuse(what, "expected a number");
  const double number = value.get<double>();
  if (!std::isfinite(number)) refuse(what, "expected a finite number");
  return number;
}

bool isObjectReference(const nlohmann::json& value) {
  // The order matters: contains() must pass before a key is indexed. Any number will do as the
  // pointer at this stage; handleFromJson decides whether it is a usable handle.
  return value.is_object() && value.contains(protocol::kClassNameKey) && value.contains(protocol::kPointerKey) &&
         value[protocol::kClassNameKey].is_string() && value[protocol::kPointerKey].is_number();
}

QObject* objectArg(const nlohmann::json& value, const ObjectTable& table,
                   const QMetaObject& required, bool allowNull, std::string_view what) {
  if (value.is_null()) {
    if (allowNull) return nullptr;
    refuse(what, "an object is required");
  }
  const HostObject& entry = entryOfReference(value, table, what);
  if (entry.isValue() || entry.isItem()) refuse(what, "expected a " + std::string(required.className()));
  QObject* object = entry.object.data();
  if (object == nullptr) refuse(what, "the object no longer exists");
  const std::string_view named = qtClassOfWire(value[protocol::kClassNameKey].get<std::string>());
  // The class the reference claims is checked apart from the class the call requires: a
  // QPushButton referred to as a QLabel is refused here even where any QWidget would do.
  if (findInChain(object->metaObject(), named) == nullptr) {
    refuse(what, "the object is not a " + std::string(named));
  }
  if (!object->metaObject()->inherits(&required)) {
    refuse(what, "expected a " + std::string(required.className()));
  }
  return object;
}

QPixmap pixmapArg(const nlohmann::json& value, const ObjectTable& table, std::string_view what) {
  const HostObject& entry = entryOfReference(value, table, what);
  const QPixmap* pixmap = entry.valueAs<QPixmap>();
  // The entry's content and the class name in the reference must both say pixmap, as
  // entryOfReference accepts any registered name.
  if (pixmap == nullptr || value[protocol::kClassNameKey] != "gui.QPixmap") refuse(what, "expected a QPixmap");
  return *pixmap;
}

}  // namespace vorn::uihost
