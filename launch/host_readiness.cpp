/*
 * Polls the port until the launched child or a descendant holds it, or gives up with one line of
 * refusal. Each round asks first who holds the port, then whether the child has ended, then
 * whether the limit has passed. A refusal comes after the child has been reaped or ended here, so
 * its pid is no longer the caller's to wait for or signal.
 */
#include "launch/host_readiness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

#include "launch/host_outcome.h"
#include "launch/port_holder.h"

namespace vorn {
namespace {

using std::chrono::steady_clock;

// How long a host that is asked to end may take before it is killed.
constexpr std::chrono::seconds kEndGrace{2};

// The child's wait status if it has ended (and is reaped now), else nothing.
std::optional<int> reapIfEnded(pid_t child) {
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(child, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  // With WNOHANG, waitpid gives 0 while the child still runs, so only its own pid means that
  // status was filled in.
  if (waited == child) return status;
  return std::nullopt;
}

// Asks the child to end, kills it when it does not within kEndGrace, and
// gives its wait status.
int endChild(pid_t child) {
  kill(child, SIGTERM);
  const auto deadline = steady_clock::now() + kEndGrace;
  while (steady_clock::now() < deadline) {
    if (auto status = reapIfEnded(child)) return *status;
    std::this_thread::sleep_for(kHostListenPoll);
  }
  kill(child, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught or ignored, so this wait may block; it is repeated only when a signal
  // interrupts it.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string address(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

std::string heldByAnother(const PortHolder& holder, std::uint16_t port) {
  std::string line = address(port) + " is held by another process";
  if (holder.pid > 0) {
    line += " (pid " + std::to_string(holder.pid);
    if (!holder.name.empty()) line += ", " + holder.name;
    line += ")";
  }
  return line + "; is another copy running?";
}

std::string secondsText(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration<double>(span).count();
  char text[32];
  // %g drops trailing zeros: 30 seconds reads "30 s", 1500 milliseconds "1.5 s".
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

}  // namespace

HostReadiness awaitServingHost(pid_t child, steady_clock::time_point launchedAt, std::uint16_t port,
                               std::chrono::nanoseconds limit) {
  for (;;) {
    // Asked before the child is reaped, so that a port taken by another process is named as the
    // reason even when the child has ended already.
    const PortHolder holder = findPortHolder(port, child);
    if (holder.kind == PortHolder::Kind::Ours) return {.serving = true, .refusal = {}, .endStatus = {}};
    if (holder.kind == PortHolder::Kind::Other) {
      std::optional<int> status = reapIfEnded(child);
      if (!status) status = endChild(child);
      return {.serving = false, .refusal = heldByAnother(holder, port), .endStatus = status};
    }
    if (auto status = reapIfEnded(child)) {
      return {.serving = false,
              .refusal = "uihost ended before it could serve: " + describeHostEnd(*status),
              .endStatus = status};
    }
    // Counted from the launch, not from this call, so time spent before the call uses up the limit
    // too; the port is still looked at once.
    if (steady_clock::now() - launchedAt >= limit) {
      const int status = endChild(child);
      return {.serving = false,
              .refusal = "uihost did not listen on " + address(port) + " within " + secondsText(limit),
              .endStatus = status};
    }
    std::this_thread::sleep_for(kHostListenPoll);
  }
}

}  // namespace vorn
