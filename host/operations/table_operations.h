// The toolkit operations the program is written against, realised with Qt.
// Each checks its argument count and kinds (CallRefused otherwise) and
// answers the exact class its operation names ("MenuBar" answers
// "widgets.QMenuBar", "core.QCoreApplication_Instance" answers
// "core.QCoreApplication" although the object is a QApplication);
// operations without a result answer null; "ContentsMargins" (a layout's,
// which Qt keeps out of its meta-object) answers [left, top, right, bottom].
// Beyond them: "Click" (QAbstractButton::click), "Trigger"
// (QAction::trigger), and on value objects "IsNull" (icon, pixmap), "Width"
// and "Height" (pixmap).
// GUI thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/routing/call_message.h"
#include "host/callbacks/callback_delivery.h"
#include "host/operations/dialog_runs.h"
#include "host/routing/object_table.h"
#include "host/callbacks/signal_connections.h"

namespace vorn::uihost {

/// What an operation works with. `call` is the served call; "Exec" takes its
/// channel to answer when the dialog finishes.
struct OperationContext {
  ObjectTable& table;
  SignalConnections& signalConnections;
  DialogRuns& dialogs;
  ServedCall& call;
};

/// An answer now, or (deferred) later on the channel the operation took.
struct OperationAnswer {
  nlohmann::json value;
  bool deferred = false;
};

/// Runs a static-form operation of the table; nullopt when none has that name.
std::optional<OperationAnswer> runStaticOperation(const CallMessage& message,
                                                  OperationContext& context);

/// Runs a method of the table on `receiver` seen as `asClass` (the message's
/// class, already checked to be the receiver's class or a base of it);
/// nullopt when `asClass` offers no table method of that name.
std::optional<OperationAnswer> runTableMethod(const CallMessage& message, QObject* receiver,
                                              const QMetaObject* asClass,
                                              OperationContext& context);

/// Runs a method on a value object (QIcon, QPixmap); nullopt when unknown.
std::optional<OperationAnswer> runValueMethod(const CallMessage& message, const HostObject& receiver,
                                              OperationContext& context);

}  // namespace vorn::uihost
