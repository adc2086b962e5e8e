// Runs the real vorn-qt-example in a fresh directory with a chosen stand-in
// for uihost, bounds every wait, and collects what came of the run: exit
// status, output, peak memory, and the requests the fault host recorded.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace vorn::test {

/// One request the fault host received.
struct FaultRequest {
  int remotePort = 0;
  std::string endpoint;
  std::string body;
};

struct FaultRun {
  bool ended = false;   ///< the program ended on its own before the deadline
  int exitStatus = -1;  ///< its exit status; -1 when it died by a signal or was killed
  std::chrono::milliseconds elapsed{0};
  long peakRssKib = 0;  ///< the program's VmHWM, sampled while it ran
  std::string out;
  std::string err;
  std::vector<FaultRequest> requests;  ///< in arrival order

  std::vector<std::string> outLines() const;
  std::vector<std::string> errLines() const;
  /// The requests whose body holds `text`.
  std::vector<FaultRequest> requestsHolding(const std::string& text) const;
};

class FaultSandbox {
 public:
  FaultSandbox();   ///< a fresh directory under the temporary directory
  ~FaultSandbox();  ///< kills a host left over, removes the directory
  FaultSandbox(const FaultSandbox&) = delete;
  FaultSandbox& operator=(const FaultSandbox&) = delete;

  const std::string& directory() const { return tree_.root(); }
  /// ./uihost is the fault host, steered by these "key=value" lines.
  void useFaultHost(const std::vector<std::string>& mode);
  /// ./uihost is a symbolic link to `path`.
  void linkHost(const std::string& path);
  /// Writes ./name with `content` and mode bits `mode`.
  void writeFile(const std::string& name, const std::string& content, unsigned mode);

  /// Runs the program as ./vorn-qt-example (a link to the built one, so that
  /// its own directory is the sandbox) with `environment` added, and waits
  /// for it at most `deadline` (then kills it), then for the host to end.
  FaultRun run(std::chrono::seconds deadline = std::chrono::seconds(60),
               const std::vector<std::string>& environment = {});

 private:
  TempTree tree_;
};

/// The built program's directory (VORN_BIN_DIR), or "." when unset.
std::string binDirectory();

}  // namespace vorn::test
