// Launching the host process and outliving it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vorn {

/// The launched host. There is at most one; set by startHost.
struct HostProcess {
  std::string command;
  pid_t pid = -1;        ///< -1 when the start failed
  int errorPipe = -1;    ///< the program's read end of the host's stderr
};

/// What waitForHost found.
struct HostOutcome {
  bool success = false;  ///< the host exited with status 0
  std::string error;     ///< otherwise: the exit status, the signal, or no host
};

/// How long startHost gives a freshly started host to come up before the
/// first call; there is no other readiness test.
inline constexpr std::chrono::nanoseconds kHostStartTime{3'000'000'000};

/// Reads the host's error stream from `fd` until it ends (the
/// ErrorStreamReader); must not close `fd`.
using ErrorStreamConsumer = std::function<void(int fd)>;

/// Settles the command (hostPath, or location and download when needed),
/// starts it with no arguments, null-device stdin and stdout and stderr on a
/// pipe, waits three seconds, then runs `readErrorStream` on the pipe on a
/// thread of its own. Reports nothing to the caller. Main thread only.
void startHost(const ErrorStreamConsumer& readErrorStream);

/// Waits for the host to end (retrying on EINTR), lets the error stream's
/// reader show what is left in the error pipe (up to one second, in case a
/// descendant of the host still holds it open), closes the pipe and gives the
/// outcome: success only for exit status 0, else the error
/// "host exited with status N", "host ended by signal N", or, at once and
/// without waiting, "no host was started" (startHost not run, or the start
/// failed). A second call gives the first call's outcome again. Prints
/// nothing. Main thread only.
HostOutcome waitForHost();

/// The hooks through which startApplication and runApplication reach the two
/// functions above. They hold startHost and waitForHost from process start;
/// tests may point them elsewhere before the application starts.
extern void (*startHostHook)(const ErrorStreamConsumer& readErrorStream);
extern HostOutcome (*waitForHostHook)();

}  // namespace vorn
