/*
 * Starts programs with posix_spawn and collects their end with waitpid. The constructor turns the
 * setup into arguments, environment and file actions; afterwards poll is the central step, storing
 * the wait status in end_. The other methods consult end_, so a reaped child is neither waited for
 * nor signalled again. The functions at the end do similar work for a bare process id.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorn::test {
namespace {

// Only records actions; the child carries them out in this order before the program starts.
void addStream(posix_spawn_file_actions_t& actions, int target, const ChildStream& stream) {
  switch (stream.kind) {
    case ChildStream::Kind::Null:
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
      break;
    case ChildStream::Kind::Inherit:
      // Without an action the child keeps the parent's descriptor.
      break;
    case ChildStream::Kind::File:
      if (target == 0) {
        posix_spawn_file_actions_addopen(&actions, 0, stream.path.c_str(), O_RDONLY, 0);
      } else {
        posix_spawn_file_actions_addopen(&actions, target, stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
      }
      break;
    case ChildStream::Kind::Descriptor:
      posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
      break;
  }
}

// The pointers lead into `words`, which must outlive them unchanged. The closing null marks the
// end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& dropped) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool drop = false;
    // The "=" makes the name match in full: "PATH" drops "PATH=/bin" but keeps "PATHEXT=x".
    for (const std::string& name : dropped) drop = drop || entry.rfind(name + "=", 0) == 0;
    if (!drop) entries.push_back(entry);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

bool ChildEnd::exited() const { return WIFEXITED(waitStatus); }
int ChildEnd::exitStatus() const { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }
int ChildEnd::signal() const { return WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0; }

ChildProcess::ChildProcess(const ChildSetup& setup) {
  std::vector<std::string> argv{setup.argument0.value_or(setup.program)};
  argv.insert(argv.end(), setup.arguments.begin(), setup.arguments.end());
  std::vector<char*> argvPointers = pointersTo(argv);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (setup.environment) {
    environment = *setup.environment;
    envp = pointersTo(environment);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!setup.workingDirectory.empty()) {
    // Recorded before the streams, so their relative paths are resolved in the new directory.
    posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory.c_str());
  }
  addStream(actions, 0, setup.in);
  addStream(actions, 1, setup.out);
  addStream(actions, 2, setup.err);
  pid_t pid = -1;
  // Returns an error number directly instead of setting errno; pid_ then becomes -1, the mark of a
  // child that never started.
  const int failed = posix_spawn(&pid, setup.program.c_str(), &actions, nullptr, argvPointers.data(),
                                 setup.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  pid_ = failed == 0 ? pid : -1;
}

ChildProcess::~ChildProcess() {
  if (started() && !end_) kill();
}

std::optional<ChildEnd> ChildProcess::poll() {
  if (end_ || !started()) return end_;
  int status = 0;
  // While the child runs, waitpid returns 0 and end_ stays empty.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) end_ = ChildEnd{status};
  return end_;
}

std::optional<ChildEnd> ChildProcess::waitForEnd(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // Checked before the deadline, so even zero patience notices a child that has already ended.
    if (auto end = poll()) return end;
    if (!started() || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ChildEnd ChildProcess::kill() {
  // A child that never started reports exit status 127, as shells do for a command not found.
  if (!started()) return ChildEnd{W_EXITCODE(127, 0)};
  // A child that ended by itself keeps its real status.
  if (!poll()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    end_ = ChildEnd{status};
  }
  return *end_;
}

void ChildProcess::signal(int signal) const {
  // After reaping, the id may belong to another process.
  if (started() && !end_) ::kill(pid_, signal);
}

// Orphaned descendants are then handed to this process, so waitpid in processGone can reap them.
void becomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool processGone(pid_t pid) {
  // A dead but unreaped child still answers signal 0, so reaping is tried first. For a process
  // that is not a child, waitpid fails and the probe below decides.
  if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!processGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void endWithin(pid_t pid, std::chrono::milliseconds patience) {
  // The kill that follows is only for a process that outlasts the patience.
  if (waitUntilGone(pid, patience)) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace vorn::test
