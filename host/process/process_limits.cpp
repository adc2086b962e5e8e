/*
 * Adjusts resource limits, SIGPIPE handling and the terminate handler for the whole process; a
 * limit that cannot be read or set stays as it was, without a report.
 */
#include "host/process/process_limits.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace vorn::uihost {

void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void capDataMemory() {
#if !defined(__SANITIZE_ADDRESS__)
  rlimit limit{};
  if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
  const rlim_t cap = limit.rlim_max == RLIM_INFINITY ? kMaxDataBytes : std::min<rlim_t>(limit.rlim_max, kMaxDataBytes);
  // A soft limit at or below the cap stays, so this call only ever lowers it: 256 MB remains 256
  // MB, unlimited becomes the cap.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap) return;
  limit.rlim_cur = cap;
  ::setrlimit(RLIMIT_DATA, &limit);
#endif
}

namespace {
/// Set once at start, before other threads run; read by whichever thread ends.
ErrorReport endReport = nullptr;

[[noreturn]] void endForUncaughtException() {
  std::string why = "an exception nothing caught";
  try {
    // Rethrowing lets the handlers below tell the type; without a current exception nothing is
    // thrown and the initial text stands.
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    why = "out of memory (the host's ceiling is " + std::to_string(kMaxDataBytes >> 20) + " MB)";
  } catch (const std::exception& failure) {
    why += std::string(": ") + failure.what();
  } catch (...) {
  }
  endReport("ended: " + why);
  _exit(1);
}
}  // namespace

void endOnUncaughtException(ErrorReport report) {
  // Stored before the handler is installed, because the handler calls it without checking for
  // null.
  endReport = report;
  std::set_terminate(endForUncaughtException);
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vorn::uihost
