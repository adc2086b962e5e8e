// Captures what the program prints through printOut and printErr, for tests.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vorn/console.h"

namespace vorn::test {

/// While alive, every printed line goes here instead of the descriptors.
/// One at a time per process.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<std::string> out() const;
  std::vector<std::string> err() const;
  /// Waits until standard error holds at least `count` lines.
  bool waitForErr(std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  struct Lines;
  std::shared_ptr<Lines> lines_;
};

}  // namespace vorn::test
