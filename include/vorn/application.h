// The first and the last toolkit operation of the program.
#pragma once

#include "vorn/status.h"
#include "vorn/proxy_classes.h"

namespace vorn {

/// Provides and launches the host through startHostHook (host_launch.h; this
/// takes at least the host's start time), then sends
/// "core.QCoreApplication_Instance" and gives a "widgets.QApplication" proxy of
/// the answered handle. The arguments are not sent. Throws OperationAbandoned
/// (after the line saying why has been printed) when the host cannot serve,
/// and then sends nothing, or when the answer is not a
/// "core.QCoreApplication" object. Main thread only.
Proxy<qt::QApplication> startApplication(int argc, char** argv);

/// Waits through waitForHostHook until the host process has ended and gives
/// how it ended. Sends and prints nothing. Main thread only.
Status runApplication();

}  // namespace vorn
