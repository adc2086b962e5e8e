// After the launch wait: makes sure that the port the program calls is held
// by the host it launched, and not by anyone else, before the first call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vorn {

/// How long a launched host has, counted from its start, to listen before
/// the program gives up on it.
inline constexpr std::chrono::nanoseconds kHostListenLimit = std::chrono::seconds(30);

/// How often the port is looked at while the host is not listening yet.
inline constexpr std::chrono::milliseconds kHostListenPoll{5};

/// What came of the wait.
struct HostReadiness {
  bool serving = false;  ///< the launched host (or a descendant) listens, nobody else does
  /// When not serving: the one line saying why, such as "127.0.0.1:8000 is
  /// held by another process (pid 12, uihost); is another copy running?"
  std::string refusal;
  /// The child's wait status when it has been reaped here (it ended, or it
  /// was ended because it cannot serve); nothing while it still runs.
  std::optional<int> endStatus;
};

/// Looks at who holds 127.0.0.1:`port` every kHostListenPoll until the host
/// `child` (started at `launchedAt`) or a descendant of it listens there.
/// Refuses, without waiting further, when another process holds the port
/// (even if the child has ended meanwhile), when the child has ended, or when
/// `limit` has passed since `launchedAt`; in the first and the last case it
/// ends the child first (SIGTERM, then SIGKILL after a grace period) and
/// reaps it. Prints nothing. Main thread only.
HostReadiness awaitServingHost(pid_t child, std::chrono::steady_clock::time_point launchedAt,
                               std::uint16_t port, std::chrono::nanoseconds limit);

}  // namespace vorn
