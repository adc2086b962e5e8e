// The first and the last toolkit operation of the program.
#pragma once

#include "vorn/host_settings.h"
#include "vorn/proxy_classes.h"
#include "vorn/status.h"

namespace vorn {

#if __has_include("vorn/installed_paths.h")
#include "vorn/installed_paths.h"
/// A program built against an installed package also finds the host in that
/// package's bin/ (VORN_INSTALLED_BIN_DIR, written by the installation),
/// wherever the program itself lies. Set before main, so the program may
/// still change it.
inline const bool kInstalledHostDirectorySet =
    (hostSettings().installedHostDirectory = VORN_INSTALLED_BIN_DIR, true);
#endif

/// Provides and launches the host (found beside the program, in the working
/// directory or in HostSettings::installedHostDirectory, else downloaded; this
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
