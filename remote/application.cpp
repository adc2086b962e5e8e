#include "remote/application.h"

#include "host/host_launch.h"
#include "remote/call_host.h"
#include "remote/toolkit_call.h"

namespace vorn {

Proxy<qt::QApplication> startApplication(int /*argc*/, char** /*argv*/) {
  // A host that cannot serve has said why; no call goes to whoever else
  // may hold the port.
  if (!startHostHook()) throw OperationAbandoned("the host cannot serve");
  constexpr std::string_view operation = "core.QCoreApplication_Instance";
  Proxy<qt::QCoreApplication> instance =
      expectObject<qt::QCoreApplication>(operation, callHost(staticCall(operation, {})));
  return makeProxy<qt::QApplication>(instance.handle());
}

HostOutcome runApplication() { return waitForHostHook(); }

}  // namespace vorn
