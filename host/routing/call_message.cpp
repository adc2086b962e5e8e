/*
 * Turns a parsed JSON request body into a CallMessage, or throws CallRefused with the reason. Both
 * parseCallMessage overloads let parseHeader check the shape and copy out the header strings, then
 * take the arguments from element 4 on. The const overload copies those arguments; the rvalue one
 * reuses the body's own array.
 */
#include "host/routing/call_message.h"

#include <cmath>
#include <string>
#include <string_view>

#include "host/routing/object_table.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

std::optional<std::uint64_t> handleFromJson(const nlohmann::json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    // Tested while still signed, because the conversion to unsigned below would turn -1 into 2^64
    // - 1.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 1) {
      return std::nullopt;
    }
    const auto handle = value.get<std::uint64_t>();
    if (handle < 1 || handle > ObjectTable::kMaxHandle) return std::nullopt;
    return handle;
  }
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  // The range is tested before the cast, since casting a double that does not fit the integer type
  // is undefined. 7.0 passes as 7; 7.5 fails because its floor is 7.
  if (!std::isfinite(number) || std::floor(number) != number || number < 1 ||
      number > static_cast<double>(ObjectTable::kMaxHandle)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(number);
}

namespace {

/// True when `value` is the string `text`. Compares in place: comparing a
/// json with a literal would build a json (and a string) from the literal.
bool isText(const nlohmann::json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

/// Everything but the arguments; throws CallRefused for a malformed body.
CallMessage parseHeader(const nlohmann::json& body) {
  if (!body.is_array() || body.empty() || !body[0].is_string()) {
    throw CallRefused("the message is not a call message");
  }
  CallMessage message;
  if (isText(body[0], protocol::kReturnTag)) {
    if (body.size() != 2 || !body[1].is_string()) {
      throw CallRefused("a return message must be [\"___return\", text]");
    }
    message.kind = CallMessage::Kind::Return;
    message.returnText = body[1].get<std::string>();
    return message;
  }
  // The size is tested before elements 2 and 3 are read: indexing a const array past its end is
  // undefined.
  if (!isText(body[0], "") || body.size() < 4 || !body[2].is_string() || !body[3].is_string()) {
    throw CallRefused("the message is not a call message");
  }
  // The type of element 1 picks the form. With 5, "widgets.QLabel", "SetText" in elements 1 to 3,
  // the call is SetText on handle 5; null or a boolean also takes the method branch and is refused
  // there.
  if (body[1].is_string()) {
    if (!isText(body[1], "") || !isText(body[3], "")) throw CallRefused("malformed static call header");
    message.kind = CallMessage::Kind::Static;
    message.operation = body[2].get<std::string>();
  } else {
    message.kind = CallMessage::Kind::Method;
    const auto handle = handleFromJson(body[1]);
    if (!handle) throw CallRefused("the receiver handle is not a valid handle");
    message.handle = *handle;
    message.className = body[2].get<std::string>();
    message.operation = body[3].get<std::string>();
  }
  if (message.operation.empty()) throw CallRefused("the operation name is empty");
  return message;
}

}  // namespace

CallMessage parseCallMessage(const nlohmann::json& body) {
  CallMessage message = parseHeader(body);
  // A return message has only two elements, so begin() + 4 would pass its end. With exactly four
  // elements the range is empty and so is args.
  if (message.kind != CallMessage::Kind::Return) message.args = nlohmann::json(body.begin() + 4, body.end());
  return message;
}

CallMessage parseCallMessage(nlohmann::json&& body) {
  // A refusal is thrown from here, before the body is changed.
  CallMessage message = parseHeader(body);
  if (message.kind != CallMessage::Kind::Return) {
    // The body's own array becomes the arguments once its four header
    // elements (already read) are gone: no array is built or copied.
    auto& elements = body.get_ref<nlohmann::json::array_t&>();
    elements.erase(elements.begin(), elements.begin() + 4);
    message.args = std::move(body);
  }
  return message;
}

std::string describeCall(const CallMessage& message) {
  switch (message.kind) {
    case CallMessage::Kind::Static:
      return message.operation;
    case CallMessage::Kind::Method:
      return message.operation + " on " + message.className + " " + std::to_string(message.handle);
    case CallMessage::Kind::Return:
      break;
  }
  return "return message";
}

}  // namespace vorn::uihost
