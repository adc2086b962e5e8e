/*
 * Launches a program in its own temporary directory and rebuilds what happened from the files left
 * there. The scripted host writes a tab-separated request log and a key=value probe file. A run
 * first waits for the program, then for the host named by the probe's pid, and only then reads the
 * files, so the records are complete if the host ended in time. Log records are joined into
 * requests by sequence number.
 */
#include "program_sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/child_process.h"

namespace vorn::test {
namespace {

// Cuts at no more than maxFields - 1 tabs and leaves later tabs in the last field: "a\tb\tc\td"
// with 3 gives "a", "b", "c\td". At least one field comes back, even for an empty line, so callers
// may read fields[0] unchecked.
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

// ANS and AUTH records are attached to the REQ with the same sequence number and dropped if that
// REQ has not come earlier in the log. Unknown or short records are skipped, but a non-numeric
// number field makes std::stoi or std::stol throw.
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
      // An index is stored because push_back may move the elements. Taken before the push, the
      // size is the new element's index.
      bySeq[request.seq] = run.requests.size();
      run.requests.push_back(request);
    } else if (fields[0] == "ANS" && fields.size() >= 3) {
      // Split afresh with a limit of 3, since an answer may itself contain tabs that the split
      // into 5 has cut.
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
    // Skipped lines count too, so request and answer positions share one scale and can be
    // compared.
    ++position;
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

ProgramSandbox::ProgramSandbox() : tree_("/tmp/vorn-app-test-") {
  becomeSubreaper();  // the test process inherits the orphaned host and can reap it
}

// The body runs before tree_ is destroyed, so the probe file can still be read here.
ProgramSandbox::~ProgramSandbox() {
  if (auto pid = hostPidIn(directory())) endWithin(*pid, std::chrono::seconds(0));
}

// create_symlink throws if uihost already exists, so call this once per sandbox and not after
// writing a uihost by hand.
void ProgramSandbox::useScriptedHost(const std::string& script) {
  std::filesystem::create_symlink(VORN_SCRIPTED_HOST, directory() + "/uihost");
  writeFile("fake-host-script", script, 0644);
}

void ProgramSandbox::writeFile(const std::string& name, const std::string& content, unsigned mode) {
  tree_.writeFile(name, content, mode);
}

ProgramRun ProgramSandbox::run(const std::vector<std::string>& arguments, std::chrono::seconds timeout) {
  const char* binDir = std::getenv("VORN_BIN_DIR");
  std::string program = std::string(binDir != nullptr ? binDir : ".") + "/vorn-qt-example";
  ChildSetup setup;
  setup.program = program;
  setup.arguments = arguments;
  setup.workingDirectory = directory();
  setup.out = ChildStream::file(directory() + "/program-stdout");
  setup.err = ChildStream::file(directory() + "/program-stderr");

  ProgramRun result;
  const auto started = std::chrono::steady_clock::now();
  ChildProcess child(setup);
  // A failed start leaves exitStatus at -1 and puts the reason in err.
  if (!child.started()) {
    result.err = "cannot start " + program;
    return result;
  }
  std::optional<ChildEnd> end = child.waitForEnd(timeout);
  if (!end) end = child.kill();
  // Taken before the wait for the host, so a lingering host does not add to elapsed.
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  result.exitStatus = end->exitStatus();

  // The host may outlive the program (it is never stopped by it); give it time
  // to end on its own script before collecting its records.
  if (auto host = hostPidIn(directory())) endWithin(*host, std::chrono::seconds(15));

  result.out = readFile(directory() + "/program-stdout");
  result.err = readFile(directory() + "/program-stderr");
  parseRequestLog(readFile(directory() + "/fake-host-requests"), result);
  for (const std::string& line : splitLines(readFile(directory() + "/fake-host-probe"))) {
    // Only the first '=' separates, so "a=b=c" stores "b=c" under "a".
    auto eq = line.find('=');
    if (eq != std::string::npos) result.hostProbe[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

std::optional<pid_t> ProgramSandbox::hostPid() const { return hostPidIn(directory()); }

// Rereads the whole log about every 20 ms and counts non-overlapping matches from zero each time.
// As run() blocks, watching a run in progress takes a second thread.
bool ProgramSandbox::waitForRequest(const std::string& text, std::chrono::milliseconds patience,
                                    int occurrences) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = readFile(directory() + "/fake-host-requests");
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
  // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
  // gives 0.
  auto value = nlohmann::json::parse(*request.answer, nullptr, false);
  if (!value.is_object() || !value.contains("___pointer")) return 0;
  return value["___pointer"].get<unsigned long long>();
}

}  // namespace vorn::test
