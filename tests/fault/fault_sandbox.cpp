#include "fault_sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorn::test {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

long highWaterMarkKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

bool processGone(pid_t pid) {
  // As the subreaper this process inherits the orphaned host and reaps it.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

void waitUntilGone(pid_t pid, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!processGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

pid_t hostPid(const std::string& directory) {
  const std::string text = readFile(directory + "/fault-host-pid");
  return text.empty() ? -1 : static_cast<pid_t>(std::atol(text.c_str()));
}

}  // namespace

std::string binDirectory() {
  const char* dir = std::getenv("VORN_BIN_DIR");
  return dir != nullptr ? dir : ".";
}

std::vector<std::string> FaultRun::outLines() const { return splitLines(out); }
std::vector<std::string> FaultRun::errLines() const { return splitLines(err); }

std::vector<FaultRequest> FaultRun::requestsHolding(const std::string& text) const {
  std::vector<FaultRequest> found;
  for (const FaultRequest& request : requests) {
    if (request.body.find(text) != std::string::npos) found.push_back(request);
  }
  return found;
}

FaultSandbox::FaultSandbox() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-fault-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  directory_ = pattern;
}

FaultSandbox::~FaultSandbox() {
  if (pid_t pid = hostPid(directory_); pid > 0) waitUntilGone(pid, std::chrono::milliseconds(0));
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void FaultSandbox::useFaultHost(const std::vector<std::string>& mode) {
  linkHost(VORN_FAULT_HOST);
  std::string text;
  for (const std::string& line : mode) text += line + "\n";
  writeFile("fault-host-mode", text, 0644);
}

void FaultSandbox::linkHost(const std::string& path) {
  std::filesystem::create_symlink(path, directory_ + "/uihost");
}

void FaultSandbox::writeFile(const std::string& name, const std::string& content, unsigned mode) {
  const std::string path = directory_ + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

FaultRun FaultSandbox::run(std::chrono::seconds deadline, const std::vector<std::string>& environment) {
  const std::string program = directory_ + "/vorn-qt-example";
  std::error_code linked;
  std::filesystem::create_symlink(binDirectory() + "/vorn-qt-example", program, linked);
  std::string argument0 = "./vorn-qt-example";
  char* argv[] = {argument0.data(), nullptr};

  std::vector<std::string> words;
  for (char** e = environ; *e != nullptr; ++e) words.emplace_back(*e);
  words.insert(words.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& word : words) envp.push_back(word.data());
  envp.push_back(nullptr);

  const std::string outPath = directory_ + "/program-stdout";
  const std::string errPath = directory_ + "/program-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory_.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  FaultRun result;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + program;
    return result;
  }

  int status = 0;
  for (;;) {
    const long hwm = highWaterMarkKib(pid);  // read before reaping: /proc goes with the process
    if (hwm > result.peakRssKib) result.peakRssKib = hwm;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result.ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() - started > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  // The program never stops its host; give it a moment to end by itself.
  if (pid_t host = hostPid(directory_); host > 0) waitUntilGone(host, std::chrono::seconds(10));

  result.out = readFile(outPath);
  result.err = readFile(errPath);
  for (const std::string& line : splitLines(readFile(directory_ + "/fault-host-requests"))) {
    std::istringstream fields(line);
    std::string tag, port;
    FaultRequest request;
    std::getline(fields, tag, '\t');
    std::getline(fields, port, '\t');
    std::getline(fields, request.endpoint, '\t');
    std::getline(fields, request.body);
    if (tag != "REQ") continue;
    request.remotePort = std::atoi(port.c_str());
    result.requests.push_back(request);
  }
  return result;
}

}  // namespace vorn::test
