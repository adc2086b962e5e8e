// Waits, untimed, until the host has done the work that a benchmark's last
// iteration left it (painting a window shown, deleting one released), so
// that the next iteration times only its own calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace vorn::bench {

/// CPU clock ticks that process `pid` has used, user and system; -1 when
/// unreadable.
inline long long cpuTicksOf(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) return -1;
  char text[1024] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  const char* rest = std::strrchr(text, ')');  // the fields after the command name
  unsigned long long user = 0, system = 0;
  if (got == 0 || rest == nullptr ||
      std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return -1;
  }
  return static_cast<long long>(user + system);
}

/// Returns once `pid` has used no CPU tick for two samples 10 ms apart, or
/// after five seconds.
inline void waitUntilIdle(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  long long last = cpuTicksOf(pid);
  int quiet = 0;
  while (quiet < 2 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long long now = cpuTicksOf(pid);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

}  // namespace vorn::bench
