// The first and the last toolkit operation of the program.
#pragma once

#include "vorn/proxy_classes.h"

namespace vorn {

/// Provides and launches the host through startHostHook (host_launch.h; this
/// takes at least the host's start time), then sends
/// "core.QCoreApplication_Instance" and gives a "widgets.QApplication" proxy of
/// the answered handle. The arguments are not sent. Throws OperationAbandoned
/// (after printing why) when the answer is not a "core.QCoreApplication"
/// object, for example because the host did not start. Main thread only.
Proxy<qt::QApplication> startApplication(int argc, char** argv);

/// Waits through waitForHostHook until the host process has ended, whatever
/// outcome that reports. Sends nothing. Main thread only.
void runApplication();

}  // namespace vorn
