#include "launch/host_launch.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "vorn/console.h"
#include "base/host_token.h"
#include "base/line_reader.h"
#include "launch/host_download.h"
#include "launch/host_location.h"
#include "launch/host_readiness.h"
#include "protocol/protocol_constants.h"
#include "vorn/host_settings.h"

extern char** environ;

namespace vorn {
namespace {

// How long waitForHost lets the reader drain what an ended host left in the
// pipe before closing it. Only a descendant of the host that still holds the
// pipe's write end can make the reader take longer.
constexpr std::chrono::seconds kReaderDrainLimit{1};

// How much of what a host that cannot serve left in its pipe is shown.
constexpr std::size_t kLeftBytesShown = 256 * 1024;

// Set by the reader's thread when runErrorStreamReader has returned.
struct ReaderEnd {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

// Written and read on the main thread only (startHost, waitForHost).
std::optional<HostProcess> launchedHost;
std::shared_ptr<ReaderEnd> readerEnd;
std::optional<Status> endedHostOutcome;
std::chrono::nanoseconds hostStartWait = kHostStartTime;
std::uint16_t servingPort = kHostPort;
std::chrono::nanoseconds listenLimit = kHostListenLimit;

std::string errnoText(int error) { return std::system_category().message(error); }

// The command startHost runs: hostPath, else the located (and perhaps freshly
// downloaded) host, else nothing.
std::string settleHostCommand() {
  const HostSettings& settings = hostSettings();
  if (!settings.hostPath.empty()) return settings.hostPath;
  if (!settings.autoProvision) return {};
  LocationInputs inputs = currentLocationInputs();
  inputs.installedDirectory = settings.installedHostDirectory;
  HostLocation located = locateHost(inputs);
  if (settings.forceDownload || !located.exists) {
    return downloadHost(located.locatedPath, located.searchDirectory, settings);
  }
  return located.locatedPath;
}

// The program's environment with UIHOST_TOKEN set to `token`, replacing any
// value the program itself was given.
std::vector<std::string> hostEnvironment(const std::string& token) {
  const std::string prefix = std::string(kHostTokenVariable) + "=";
  std::vector<std::string> words;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).substr(0, prefix.size()) != prefix) words.emplace_back(*entry);
  }
  words.push_back(prefix + token);
  return words;
}

// Overwrites the copies of the token before their memory is given back.
void wipe(std::vector<std::string>& words) {
  for (std::string& word : words) explicit_bzero(word.data(), word.size());
}

// A started host, or why it could not be started.
struct Spawned {
  pid_t pid = -1;
  int error = 0;  // errno value when pid is -1
};

// Starts `command` with no arguments, `environment`, the program's working
// directory, stdin and stdout on the null device and stderr on `stderrFd`
// (the null device when it is -1).
Spawned spawnHost(const std::string& command, int stderrFd, std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) return {.pid = -1, .error = rc};
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (stderrFd >= 0) {
    // dup2 clears close-on-exec on the copy, so only the host's fd 2 survives exec.
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  std::vector<char*> envp;
  for (std::string& word : environment) envp.push_back(word.data());
  envp.push_back(nullptr);
  std::string argument0 = command;
  char* argv[] = {argument0.data(), nullptr};
  pid_t pid = -1;
  // A command with a "/" is used unchanged; a bare name is looked up in PATH.
  const bool hasSlash = command.find('/') != std::string::npos;
  const int rc = hasSlash ? posix_spawn(&pid, command.c_str(), &actions, nullptr, argv, envp.data())
                          : posix_spawnp(&pid, command.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {.pid = -1, .error = rc};
  return {.pid = pid, .error = 0};
}

// Shows what a host that cannot serve left in its error pipe, without
// waiting for more: its own lines tell why. Callback lines are dropped, for
// no handler runs before the host is known to be the program's own. At most
// kLeftBytesShown are read, in case a descendant of the host still writes.
void showLeftLines(int readEnd) {
  if (readEnd < 0) return;
  fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
  const LineSink show = [](std::string_view line) {
    if (!protocol::isCallbackLine(line)) printErr(line);
  };
  LineSplitter splitter;
  char buffer[4096];
  for (std::size_t taken = 0; taken < kLeftBytesShown;) {
    const ssize_t n = read(readEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of stream, or nothing more for now
    taken += static_cast<std::size_t>(n);
    if (!splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)), show).ok()) return;
  }
  (void)splitter.finish(show);
}

}  // namespace

bool startHost(const ErrorStreamConsumer& readErrorStream) {
  std::string command = settleHostCommand();
  std::optional<std::string> token = makeHostToken();
  if (!token) {
    printErr("uihost could not be started: no random bytes for its token: " + errnoText(errno));
    return false;
  }

  int pipeEnds[2] = {-1, -1};
  // Both ends close on exec, so no other child the program starts inherits them.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    printErr(errnoText(errno));
    pipeEnds[0] = pipeEnds[1] = -1;
  }
  const int readEnd = pipeEnds[0];
  const int writeEnd = pipeEnds[1];

  std::vector<std::string> environment = hostEnvironment(*token);
  const auto launchedAt = std::chrono::steady_clock::now();
  const Spawned spawned = command.empty() ? Spawned{.pid = -1, .error = ENOENT}
                                          : spawnHost(command, writeEnd, environment);
  wipe(environment);
  if (writeEnd >= 0) close(writeEnd);

  std::this_thread::sleep_for(hostStartWait);

  launchedHost = HostProcess{.command = command, .pid = spawned.pid, .errorPipe = -1, .endStatus = {}};
  endedHostOutcome.reset();
  readerEnd = std::make_shared<ReaderEnd>();
  if (spawned.pid < 0) {
    if (readEnd >= 0) close(readEnd);
    printErr(command.empty() ? std::string("uihost could not be started: there is no host to run")
                             : "uihost could not be started: " + command + ": " + errnoText(spawned.error));
    return false;
  }

  const HostReadiness readiness = awaitServingHost(spawned.pid, launchedAt, servingPort, listenLimit);
  if (!readiness.serving) {
    launchedHost->endStatus = readiness.endStatus;
    showLeftLines(readEnd);
    if (readEnd >= 0) close(readEnd);
    printErr(readiness.refusal);
    return false;
  }

  // From here on every request carries the token: the reader's callback
  // answers as much as the calls.
  setHostToken(*token);
  explicit_bzero(token->data(), token->size());

  // The error stream's reader on a thread of its own, which also says when it
  // is done, so that waitForHost closes the pipe only after the host's last lines.
  if (readEnd >= 0) {
    std::thread([readEnd, readErrorStream, end = readerEnd] {
      readErrorStream(readEnd);
      std::lock_guard<std::mutex> lock(end->mutex);
      end->done = true;
      end->ended.notify_all();
    }).detach();
  }
  launchedHost->errorPipe = readEnd;
  return true;
}

Status waitForHost() {
  if (endedHostOutcome) return *endedHostOutcome;
  if (!launchedHost) return Status::unavailable("no host was started");

  Status outcome = Status::unavailable("no host was started");
  if (launchedHost->endStatus) {
    outcome = outcomeOfWaitStatus(*launchedHost->endStatus);
  } else if (launchedHost->pid >= 0) {
    int status = 0;
    pid_t waited = -1;
    do {
      waited = waitpid(launchedHost->pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    outcome = waited < 0 ? Status::unavailable("waiting for uihost: " + errnoText(errno))
                         : outcomeOfWaitStatus(status);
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

bool (*startHostHook)(const ErrorStreamConsumer&) = startHost;
Status (*waitForHostHook)() = waitForHost;

namespace seams {
void setHostStartWait(std::chrono::nanoseconds wait) { hostStartWait = wait; }

void setHostServing(std::uint16_t port, std::chrono::nanoseconds limit) {
  servingPort = port;
  listenLimit = limit;
}
}  // namespace seams

}  // namespace vorn
