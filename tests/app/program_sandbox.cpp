#include "program_sandbox.h"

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

#include <nlohmann/json.hpp>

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
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> splitTabs(const std::string& line, std::size_t maxFields) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < maxFields) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

void parseRequestLog(const std::string& text, ProgramRun& run) {
  std::map<int, std::size_t> bySeq;
  std::size_t position = 0;
  for (const std::string& line : splitLines(text)) {
    auto fields = splitTabs(line, 5);
    if (fields[0] == "REQ" && fields.size() == 5) {
      HostRequest request;
      request.seq = std::stoi(fields[1]);
      request.ms = std::stol(fields[2]);
      request.endpoint = fields[3];
      request.body = fields[4];
      request.requestPosition = position;
      bySeq[request.seq] = run.requests.size();
      run.requests.push_back(request);
    } else if (fields[0] == "ANS" && fields.size() >= 3) {
      auto fieldsAns = splitTabs(line, 3);
      auto found = bySeq.find(std::stoi(fieldsAns[1]));
      if (found != bySeq.end()) {
        run.requests[found->second].answer = fieldsAns[2];
        run.requests[found->second].answerPosition = position;
      }
    } else if (fields[0] == "AUTH" && fields.size() >= 3) {
      auto found = bySeq.find(std::stoi(fields[1]));
      if (found != bySeq.end()) run.requests[found->second].authorization = fields[2];
    } else if (fields[0] == "EXIT" && fields.size() >= 2) {
      run.hostExitStatus = std::stoi(fields[1]);
    } else if (fields[0] == "SIGNAL" && fields.size() >= 2) {
      run.hostSignal = std::stoi(fields[1]);
    }
    ++position;
  }
}

bool processGone(pid_t pid) {
  // As the subreaper the test process inherits the orphaned host and can reap it.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

void waitUntilGone(pid_t pid, std::chrono::seconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (!processGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<pid_t> hostPidIn(const std::string& directory) {
  for (const std::string& line : splitLines(readFile(directory + "/fake-host-probe"))) {
    if (line.rfind("pid=", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(4)));
  }
  return std::nullopt;
}

}  // namespace

std::vector<HostRequest> ProgramRun::calls() const {
  std::vector<HostRequest> result;
  for (const HostRequest& request : requests) {
    if (request.endpoint == "syncCallIntoLocal") result.push_back(request);
  }
  return result;
}

std::vector<std::string> ProgramRun::errLines() const { return splitLines(err); }
std::vector<std::string> ProgramRun::outLines() const { return splitLines(out); }

ProgramSandbox::ProgramSandbox() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  char pattern[] = "/tmp/vorn-app-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  directory_ = made;
}

ProgramSandbox::~ProgramSandbox() {
  if (auto pid = hostPidIn(directory_)) waitUntilGone(*pid, std::chrono::seconds(0));
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void ProgramSandbox::useScriptedHost(const std::string& script) {
  std::filesystem::create_symlink(VORN_SCRIPTED_HOST, directory_ + "/uihost");
  writeFile("fake-host-script", script, 0644);
}

void ProgramSandbox::writeFile(const std::string& name, const std::string& content, unsigned mode) {
  const std::string path = directory_ + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

ProgramRun ProgramSandbox::run(const std::vector<std::string>& arguments, std::chrono::seconds timeout) {
  const char* binDir = std::getenv("VORN_BIN_DIR");
  std::string program = std::string(binDir != nullptr ? binDir : ".") + "/vorn-qt-example";
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string outPath = directory_ + "/program-stdout";
  const std::string errPath = directory_ + "/program-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory_.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  ProgramRun result;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + program;
    return result;
  }

  int status = 0;
  const auto deadline = started + timeout;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  // The host may outlive the program (it is never stopped by it); give it time
  // to end on its own script before collecting its records.
  if (auto host = hostPidIn(directory_)) waitUntilGone(*host, std::chrono::seconds(15));

  result.out = readFile(outPath);
  result.err = readFile(errPath);
  parseRequestLog(readFile(directory_ + "/fake-host-requests"), result);
  for (const std::string& line : splitLines(readFile(directory_ + "/fake-host-probe"))) {
    auto eq = line.find('=');
    if (eq != std::string::npos) result.hostProbe[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

std::optional<pid_t> ProgramSandbox::hostPid() const { return hostPidIn(directory_); }

bool ProgramSandbox::waitForRequest(const std::string& text, std::chrono::milliseconds patience,
                                    int occurrences) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = readFile(directory_ + "/fake-host-requests");
    int seen = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
      if (++seen >= occurrences) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

unsigned long long answeredHandle(const HostRequest& request) {
  if (!request.answer) return 0;
  auto value = nlohmann::json::parse(*request.answer, nullptr, false);
  if (!value.is_object() || !value.contains("___pointer")) return 0;
  return value["___pointer"].get<unsigned long long>();
}

}  // namespace vorn::test
