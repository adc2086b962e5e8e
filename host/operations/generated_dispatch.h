// The host's one dispatch (host/generated/, from tools/generate_qt_api.py):
// every served constructor, static function, method and signal of the
// covered Qt classes, found by binary search in sorted tables.
// GUI thread only.
#pragma once

#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/routing/call_message.h"
#include "host/operations/generated_call.h"
#include "host/routing/object_table.h"
#include "host/callbacks/signal_connections.h"

namespace vorn::uihost {

extern const GeneratedClass* const kGeneratedClasses[];
extern const std::size_t kGeneratedClassCount;
extern const GeneratedMember kGeneratedStatics[];
extern const std::size_t kGeneratedStaticCount;

/// The generated class of a wire name; nullptr when it has none.
const GeneratedClass* findGeneratedClass(std::string_view wireClass);
/// A visible member of `cls` by wire name; nullptr when it has none.
const GeneratedMember* findGeneratedMember(const GeneratedClass& cls, std::string_view wire);

// Each runs one member of the tables: its own generated call or, for the
// members named in the policy, the host's hand-written function
// (hand_written_members.h). `later`, when given, lets a member answer later
// (it then sets later->deferred and the answer returned is not sent).

/// Runs a constructor or static function; nullopt when none has that name.
/// Throws CallRefused for a wrong argument count or kinds.
std::optional<nlohmann::json> runGeneratedStatic(const CallMessage& message, ObjectTable& table,
                                                 SignalConnections& connections, LaterAnswers* later = nullptr);

/// Runs a method or signal connection on `receiver`, a QObject already
/// checked to be of the message's class; nullopt when that class has no
/// member of the name.
std::optional<nlohmann::json> runGeneratedMethod(const CallMessage& message, QObject* receiver,
                                                 ObjectTable& table, SignalConnections& connections,
                                                 LaterAnswers* later = nullptr);

/// The same on a value object of the table (the message's class is its own).
std::optional<nlohmann::json> runGeneratedValueMethod(const CallMessage& message,
                                                      const HostObject& receiver, ObjectTable& table,
                                                      SignalConnections& connections,
                                                      LaterAnswers* later = nullptr);

/// The same on a live item of the table, through the table of its own class.
std::optional<nlohmann::json> runGeneratedItemMethod(const CallMessage& message,
                                                     const HostObject& receiver, ObjectTable& table,
                                                     SignalConnections& connections,
                                                     LaterAnswers* later = nullptr);

}  // namespace vorn::uihost
