// The decoded form of a request body on /syncCallIntoLocal.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace vorn::uihost {

/// Thrown while a call is being served when it cannot be: the router answers
/// it with null and reports the text as one line on standard error.
class CallRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A CallMessage (static form or method form) or a ReturnMessage.
struct CallMessage {
  enum class Kind { Static, Method, Return };
  Kind kind = Kind::Static;
  /// Static: the operation ("widgets.NewQLabel2"); Method: the method name.
  std::string operation;
  /// Method form only: the receiver's handle and the class name it was sent as.
  std::uint64_t handle = 0;
  std::string className;
  /// Elements 4 and on (Return: empty). Made by type, not from an empty
  /// initializer list, which costs more than the rest of a call's header.
  nlohmann::json args = nlohmann::json(nlohmann::json::value_t::array);
  /// Return only: the callable's result text.
  std::string returnText;
};

/// The handle a JSON number names: an integral value in 1..2^53 (7 and 7.0
/// both count); nullopt for anything else.
std::optional<std::uint64_t> handleFromJson(const nlohmann::json& value);

/// Parses `body`. Throws CallRefused with a short reason when it is not JSON
/// or not one of the three message shapes: ["", "", op, "", args...],
/// ["", handle, class, method, args...] with an integral handle in 1..2^53,
/// or ["___return", text].
CallMessage parseCallMessage(const nlohmann::json& body);
/// The same for a body that is no longer needed: its arguments are moved,
/// not copied.
CallMessage parseCallMessage(nlohmann::json&& body);

/// A short label of the call for error lines: "SetText on widgets.QLabel 5"
/// or "widgets.NewQLabel2".
std::string describeCall(const CallMessage& message);

}  // namespace vorn::uihost
