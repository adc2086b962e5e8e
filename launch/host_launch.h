// Launching the host process and outliving it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

#include "launch/host_outcome.h"
#include "protocol/protocol_constants.h"

namespace vorn {

/// The launched host. There is at most one; set by startHost.
struct HostProcess {
  std::string command;
  pid_t pid = -1;        ///< -1 when the start failed
  int errorPipe = -1;    ///< the program's read end of the host's stderr
  std::optional<int> endStatus;  ///< its wait status once reaped before it could serve
};

/// The port on which the host serves and which the launch makes sure is its.
inline constexpr std::uint16_t kHostPort = protocol::kHostPort;

/// How long startHost gives a freshly started host to come up before it
/// first looks at the port (host_readiness.h).
inline constexpr std::chrono::nanoseconds kHostStartTime{3'000'000'000};

/// Reads the host's error stream from `fd` until it ends (the
/// ErrorStreamReader); must not close `fd`.
using ErrorStreamConsumer = std::function<void(int fd)>;

/// Settles the command (hostPath, or location and download when needed),
/// makes a fresh token (base/host_token.h) and starts the command with no
/// arguments, the program's environment plus UIHOST_TOKEN=<token>,
/// null-device stdin and stdout and stderr on a pipe. Waits three seconds,
/// then makes sure that 127.0.0.1:kHostPort is held by that host or a
/// descendant of it, waiting on while the host lives and does not listen yet
/// (awaitServingHost, host_readiness.h). Then it makes the token the one every
/// request carries, runs `readErrorStream` on the pipe on a thread of its own
/// and gives true.
///
/// Gives false, after printing one line on standard error (and before it the
/// lines the host left on its standard error), when the host cannot serve: it
/// could not be started ("uihost could not be started: ..."), it ended,
/// another process holds the port, or it never listened (the refusals of
/// awaitServingHost, which end the host first). Callback lines in the pipe
/// are then dropped: no handler runs, the token is not set, and
/// `readErrorStream` is not run. Main thread only.
bool startHost(const ErrorStreamConsumer& readErrorStream);

/// Waits for the host to end (retrying on EINTR), lets the error stream's
/// reader show what is left in the error pipe (up to one second, in case a
/// descendant of the host still holds it open), closes the pipe and gives the
/// outcome (outcomeOfWaitStatus, host_outcome.h): success only for exit
/// status 0, else a failure whose message is
/// "uihost exited with status N", "uihost ended by signal N (name)",
/// "uihost crashed: signal N (name)", or, at once and without waiting, the
/// end that startHost already saw, or "no host was started" (startHost not
/// run, or the start failed). A second call gives the first call's outcome
/// again. Prints nothing. Main thread only.
Status waitForHost();

/// The hooks through which startApplication and runApplication reach the two
/// functions above. They hold startHost and waitForHost from process start;
/// tests may point them elsewhere before the application starts.
extern bool (*startHostHook)(const ErrorStreamConsumer& readErrorStream);
extern Status (*waitForHostHook)();

// Settings that only in-process tests of the launch change.
namespace seams {

/// Replaces the three-second start wait of startHost, so that the tests need
/// not wait.
void setHostStartWait(std::chrono::nanoseconds wait);

/// Makes startHost check `port` instead of the host port and give up after
/// `listenLimit` instead of thirty seconds, so that the tests run side by
/// side.
void setHostServing(std::uint16_t port, std::chrono::nanoseconds listenLimit);

}  // namespace seams

}  // namespace vorn
