#include "vorn/dialog_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"

namespace vorn {

Proxy<qt::QDialog> newQDialog(Proxy<qt::QWidget> parent, std::int64_t flags) {
  constexpr std::string_view operation = "widgets.NewQDialog";
  return expectObject<qt::QDialog>(operation, callHost(staticCall(operation, {parent, Enum{flags}})));
}

std::int64_t exec(Proxy<qt::QDialog> dialog) {
  constexpr std::string_view method = "Exec";
  return expectNumber(method, callHost(methodCall(dialog.object(), method, {})));
}

void accept(Proxy<qt::QDialog> dialog) { callHost(methodCall(dialog.object(), "Accept", {})); }

}  // namespace vorn
