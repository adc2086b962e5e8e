// A child process for tests and benchmarks: started with posix_spawn in a
// chosen working directory, with a chosen environment and standard streams,
// waited for with a deadline, killed when it outstays it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace vorn::test {

/// Where one standard stream of a child goes.
struct ChildStream {
  enum class Kind { Null, Inherit, File, Descriptor };
  Kind kind = Kind::Null;
  std::string path;  ///< Kind::File: opened for reading (stdin) or created and truncated
  /// Kind::Descriptor: duplicated onto the stream, such as a pipe's write end
  /// (whose copy in this process the caller closes once the child started).
  int fd = -1;

  static ChildStream null() { return {}; }
  static ChildStream inherit() { return {Kind::Inherit, {}, -1}; }
  static ChildStream file(std::string path) { return {Kind::File, std::move(path), -1}; }
  static ChildStream descriptor(int fd) { return {Kind::Descriptor, {}, fd}; }
};

/// Everything that a child is started with.
struct ChildSetup {
  std::string program;                ///< the path executed
  std::vector<std::string> arguments;  ///< after argument 0, which is `program` unless argument0 is set
  std::optional<std::string> argument0;
  std::string workingDirectory;        ///< empty: this process's
  /// "NAME=value" entries; nullopt: this process's environment as it is.
  std::optional<std::vector<std::string>> environment;
  ChildStream in = ChildStream::null();
  ChildStream out = ChildStream::null();
  ChildStream err = ChildStream::null();
};

/// This process's environment without the entries whose names are in
/// `dropped`, followed by `added` ("NAME=value").
std::vector<std::string> environmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& dropped = {});

/// How a child ended: its wait status.
struct ChildEnd {
  int waitStatus = 0;

  bool exited() const;
  /// The exit status, or -1 when it died by a signal.
  int exitStatus() const;
  /// The signal that ended it, or 0 when it exited.
  int signal() const;
};

/// One started child. Ends it (SIGKILL) and reaps it on destruction if it
/// still runs. Not to be shared between threads.
class ChildProcess {
 public:
  /// Starts the child; started() tells whether it could be.
  explicit ChildProcess(const ChildSetup& setup);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  /// -1 when it could not be started.
  pid_t pid() const { return pid_; }

  /// Reaps the child if it has ended; gives its end, nullopt while it runs.
  std::optional<ChildEnd> poll();
  /// Waits up to `patience` (polling every 10 ms); nullopt when it still runs.
  std::optional<ChildEnd> waitForEnd(std::chrono::milliseconds patience);
  /// SIGKILL unless it has ended already, then reaps it. For a child that
  /// could not be started, an exit with status 127 (as a shell says it).
  ChildEnd kill();
  /// Sends `signal` while it runs.
  void signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::optional<ChildEnd> end_;
};

/// Makes this process the reaper of its descendants' orphans (a program's
/// host outlives the program), so that waitUntilGone can reap them.
void becomeSubreaper();
/// True when `pid` no longer runs (reaping it when it is ours to reap).
bool processGone(pid_t pid);
/// Waits up to `patience` for `pid` to end; false when it still runs.
bool waitUntilGone(pid_t pid, std::chrono::milliseconds patience);
/// Waits up to `patience` for `pid` to end, then SIGKILLs and reaps it.
void endWithin(pid_t pid, std::chrono::milliseconds patience);

}  // namespace vorn::test
