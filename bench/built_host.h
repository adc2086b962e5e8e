// The benchmarks' way to the uihost that this build made.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/host_environment.h"
#include "support/loopback.h"

namespace vorn::bench {

/// The folder of the built programs: $VORN_BIN_DIR when set, else the one
/// this benchmark was built for.
inline std::string builtBinDir() {
  if (const char* dir = std::getenv("VORN_BIN_DIR")) return dir;
  return VORN_BIN_DIR;
}

/// builtBinDir() + "/uihost".
inline std::string builtHostPath() { return builtBinDir() + "/uihost"; }

/// Starts the built uihost (offscreen, this run's launch token, standard
/// input inherited) and waits until it listens on 127.0.0.1:`port`, polling
/// every millisecond for at most five seconds. Gives the running host, or
/// nullptr after one line on standard error, led by `who`, saying why.
inline std::unique_ptr<test::ChildProcess> startBuiltHost(const char* who, int port = 8000) {
  test::ChildSetup setup;
  setup.program = builtHostPath();
  setup.environment = test::hostEnvironment();
  setup.in = test::ChildStream::inherit();
  auto host = std::make_unique<test::ChildProcess>(setup);
  if (!host->started()) {
    std::fprintf(stderr, "%s: cannot start %s\n", who, setup.program.c_str());
    return nullptr;
  }
  for (int i = 0; i < 5000; ++i) {
    if (test::loopbackAccepts(port)) return host;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "%s: the host did not listen on port %d\n", who, port);
  return nullptr;
}

}  // namespace vorn::bench
