// Runs the real vorn-qt-example in a temporary working directory that holds a
// stand-in uihost (the scripted host, or any file), and collects what came of
// it: exit status, output, and the requests the scripted host recorded.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_tree.h"

namespace vorn::test {

/// One request the scripted host received, with the answer it gave.
struct HostRequest {
  int seq = 0;
  long ms = 0;                 ///< since the host started
  std::string endpoint;        ///< "syncCallIntoLocal", ...
  std::string body;
  std::optional<std::string> answer;  ///< none when never answered
  std::size_t requestPosition = 0;    ///< record index of its REQ line in the log
  std::size_t answerPosition = 0;     ///< record index of its ANS line
  /// How its Authorization header compared with the host's token: "matches",
  /// "differs", "missing", or "no token".
  std::string authorization;
};

struct ProgramRun {
  int exitStatus = -1;  ///< -1 when the program had to be killed or died by a signal
  std::chrono::milliseconds elapsed{0};
  std::string out;
  std::string err;
  std::vector<HostRequest> requests;            ///< in arrival order
  std::map<std::string, std::string> hostProbe;  ///< fake-host-probe key=value lines
  std::optional<int> hostExitStatus;             ///< from the host's EXIT record
  std::optional<int> hostSignal;                 ///< from the host's SIGNAL record

  /// The requests on "syncCallIntoLocal", in arrival order.
  std::vector<HostRequest> calls() const;
  /// The lines of `err` / `out`.
  std::vector<std::string> errLines() const;
  std::vector<std::string> outLines() const;
};

class ProgramSandbox {
 public:
  ProgramSandbox();   ///< a fresh directory under /tmp
  ~ProgramSandbox();  ///< ends a left-over host, removes the directory
  ProgramSandbox(const ProgramSandbox&) = delete;
  ProgramSandbox& operator=(const ProgramSandbox&) = delete;

  const std::string& directory() const { return tree_.root(); }
  /// Links the scripted host in as ./uihost and writes its script.
  void useScriptedHost(const std::string& script);
  /// Writes ./name with `content` and mode bits `mode`.
  void writeFile(const std::string& name, const std::string& content, unsigned mode);

  /// Runs the program (found through VORN_BIN_DIR) with `arguments` after
  /// argument 0, from the sandbox, and waits for it and for its host.
  ProgramRun run(const std::vector<std::string>& arguments = {},
                 std::chrono::seconds timeout = std::chrono::seconds(60));

  /// The scripted host's pid, once it has written its probe file.
  std::optional<pid_t> hostPid() const;
  /// Waits (at most `patience`) until the scripted host has received a
  /// request whose body holds `text`, or `occurrences` such requests.
  bool waitForRequest(const std::string& text, std::chrono::milliseconds patience,
                      int occurrences = 1) const;

 private:
  TempTree tree_;
};

/// The handle of an answer that is an ObjectReference, else 0.
unsigned long long answeredHandle(const HostRequest& request);

}  // namespace vorn::test
