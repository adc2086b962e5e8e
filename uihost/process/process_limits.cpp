/*
 * Lifts a resource limit to the most an unprivileged process may set, and turns a signal into an
 * ordinary write error.
 */
#include "uihost/process/process_limits.h"

#include <csignal>
#include <sys/resource.h>

namespace vorn::uihost {

void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vorn::uihost
