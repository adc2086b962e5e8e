/*
 * Makes, runs and accepts dialogs that live in the host, by wrapping their proxies in QDialog or
 * sending the method message directly.
 */
#include "vorn/dialog_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QDialog.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

Proxy<qt::QDialog> newQDialog(Proxy<qt::QWidget> parent, Qt::WindowFlags flags) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QDialog>("widgets.NewQDialog", QDialog::create(&parentWidget, flags));
}

std::int64_t exec(Proxy<qt::QDialog> dialog) {
  // runsHostLoop matches this exact text, so another spelling would lose the event-loop wait.
  constexpr std::string_view method = "Exec";
  return expectNumber(method, callHost(methodCall(dialog.object(), method, {})));
}

void accept(Proxy<qt::QDialog> dialog) { QDialog(dialog.object()).accept(); }

}  // namespace vorn
