#include "vorn/application.h"

#include "launch/host_launch.h"
#include "toolkit/host_error_stream.h"
#include "toolkit/toolkit_call.h"
#include "toolkit/value_release.h"

namespace vorn {

Proxy<qt::QApplication> startApplication(int /*argc*/, char** /*argv*/) {
  // A host that cannot serve has said why; no call goes to whoever else
  // may hold the port.
  resumeValueReleases();
  if (!startHostHook(serveHostErrorStream)) throw OperationAbandoned("the host cannot serve");
  constexpr std::string_view operation = "core.QCoreApplication_Instance";
  Proxy<qt::QCoreApplication> instance =
      expectObject<qt::QCoreApplication>(operation, callHost(staticCall(operation, {})));
  return makeProxy<qt::QApplication>(instance.handle());
}

Status runApplication() {
  Status end = waitForHostHook();
  stopValueReleases();  // the host has ended
  return end;
}

}  // namespace vorn
