#include "launch/host_launch.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "launch/host_download.h"
#include "launch/host_location.h"
#include "vorn/host_settings.h"
#include "base/console.h"

extern char** environ;

namespace vorn {
namespace {

// How long waitForHost lets the reader drain what an ended host left in the
// pipe before closing it. Only a descendant of the host that still holds the
// pipe's write end can make the reader take longer.
constexpr std::chrono::seconds kReaderDrainLimit{1};

// Set by the reader's thread when runErrorStreamReader has returned.
struct ReaderEnd {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

// Written and read on the main thread only (startHost, waitForHost).
std::optional<HostProcess> launchedHost;
std::shared_ptr<ReaderEnd> readerEnd;
std::optional<HostOutcome> endedHostOutcome;
std::chrono::nanoseconds hostStartWait = kHostStartTime;

std::string errnoText(int error) { return std::system_category().message(error); }

// The command startHost runs: hostPath, else the located (and perhaps freshly
// downloaded) host, else nothing.
std::string settleHostCommand() {
  const HostSettings& settings = hostSettings();
  if (!settings.hostPath.empty()) return settings.hostPath;
  if (!settings.autoProvision) return {};
  HostLocation located = locateHost(currentLocationInputs());
  if (settings.forceDownload || !located.exists) {
    return downloadHost(located.locatedPath, located.searchDirectory, settings);
  }
  return located.locatedPath;
}

// Starts `command` with no arguments, the program's environment and working
// directory, stdin and stdout on the null device and stderr on `stderrFd`
// (the null device when it is -1). Gives the child's pid, or -1.
pid_t spawnHost(const std::string& command, int stderrFd) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (stderrFd >= 0) {
    // dup2 clears close-on-exec on the copy, so only the host's fd 2 survives exec.
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  std::string argument0 = command;
  char* argv[] = {argument0.data(), nullptr};
  pid_t pid = -1;
  // A command with a "/" is used unchanged; a bare name is looked up in PATH.
  const bool hasSlash = command.find('/') != std::string::npos;
  int rc = hasSlash ? posix_spawn(&pid, command.c_str(), &actions, nullptr, argv, environ)
                    : posix_spawnp(&pid, command.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

HostOutcome outcomeOfStatus(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {.success = true, .error = {}};
    return {.success = false, .error = "host exited with status " + std::to_string(WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) {
    return {.success = false, .error = "host ended by signal " + std::to_string(WTERMSIG(status))};
  }
  return {.success = false, .error = "host ended with wait status " + std::to_string(status)};
}

}  // namespace

void startHost(const ErrorStreamConsumer& readErrorStream) {
  std::string command = settleHostCommand();

  int pipeEnds[2] = {-1, -1};
  // Both ends close on exec, so no other child the program starts inherits them.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    printErr(errnoText(errno));
    pipeEnds[0] = pipeEnds[1] = -1;
  }
  const int readEnd = pipeEnds[0];
  const int writeEnd = pipeEnds[1];

  // A failed start is not reported here: the first call then fails and says so.
  pid_t pid = spawnHost(command, writeEnd);
  if (writeEnd >= 0) close(writeEnd);

  std::this_thread::sleep_for(hostStartWait);

  // The error stream's reader on a thread of its own, which also says when it
  // is done, so that waitForHost closes the pipe only after the host's last lines.
  readerEnd = std::make_shared<ReaderEnd>();
  if (readEnd >= 0) {
    std::thread([readEnd, readErrorStream, end = readerEnd] {
      readErrorStream(readEnd);
      std::lock_guard<std::mutex> lock(end->mutex);
      end->done = true;
      end->ended.notify_all();
    }).detach();
  }
  launchedHost = HostProcess{.command = std::move(command), .pid = pid, .errorPipe = readEnd};
  endedHostOutcome.reset();
}

HostOutcome waitForHost() {
  if (endedHostOutcome) return *endedHostOutcome;
  if (!launchedHost) return {.success = false, .error = "no host was started"};

  HostOutcome outcome{.success = false, .error = "no host was started"};
  if (launchedHost->pid >= 0) {
    int status = 0;
    pid_t waited = -1;
    do {
      waited = waitpid(launchedHost->pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    outcome = waited < 0 ? HostOutcome{.success = false, .error = "waiting for host: " + errnoText(errno)}
                         : outcomeOfStatus(status);
  }

  // Ends an ErrorStreamReader that is still reading, once it has had the
  // chance to show what the ended host wrote last.
  if (launchedHost->errorPipe >= 0) {
    std::unique_lock<std::mutex> lock(readerEnd->mutex);
    readerEnd->ended.wait_for(lock, kReaderDrainLimit, [&] { return readerEnd->done; });
    lock.unlock();
    close(launchedHost->errorPipe);
    launchedHost->errorPipe = -1;
  }
  endedHostOutcome = outcome;
  return outcome;
}

void (*startHostHook)(const ErrorStreamConsumer&) = startHost;
HostOutcome (*waitForHostHook)() = waitForHost;

// Test seams, declared in toolkit/test_seams.h.
namespace seams {
void setHostStartWait(std::chrono::nanoseconds wait) { hostStartWait = wait; }
}  // namespace seams

}  // namespace vorn
