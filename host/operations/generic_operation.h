// The members that only Qt's meta-object system serves
// (tools/qt_api/policy.py, META_OBJECT_MEMBERS), on a receiver seen as the
// class its message names (that class and its bases):
//   "SetX" with one argument writes property x;
//   "X" or "IsX" with no argument reads property x;
//   otherwise a public slot or Q_INVOKABLE method whose name is the
//   operation's with a small first letter (a trailing overload number such
//   as the 2 of "SetMinimumSize2" may be left on) and whose parameter count
//   matches the arguments, the first whose parameters all convert.
// Arguments and results convert as value_conversion.h states. deleteLater is
// never offered: the host destroys nothing on the program's behalf.
// GUI thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/routing/call_message.h"
#include "host/routing/object_table.h"

namespace vorn::uihost {

/// Runs `message` on `receiver` seen as `asClass`. nullopt when no property
/// or method of that name and argument count exists; throws CallRefused
/// when one exists but the arguments do not convert or the call fails.
std::optional<nlohmann::json> runGenericOperation(const CallMessage& message, QObject* receiver,
                                                  const QMetaObject* asClass, ObjectTable& table);

struct GeneratedCall;
/// The dispatch's entry of such a member: runGenericOperation on the call's
/// receiver (`c.self`, the QObject itself) seen as the message's class;
/// CallRefused when neither a property nor a slot of the name serves it.
nlohmann::json metaObjectCall(GeneratedCall& c);

}  // namespace vorn::uihost
