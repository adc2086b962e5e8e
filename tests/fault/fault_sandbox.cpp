/*
 * Sets up a directory in which the example program finds a chosen uihost, runs the program there
 * and gathers the results into a FaultRun. The host and this code share only files in that
 * directory: the mode lines go in, the pid and the request log come out. So the host must be
 * chosen before run(), and a host that writes no fault-host-pid is neither awaited nor killed
 * here.
 */
#include "fault_sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace vorn::test {
namespace {

long highWaterMarkKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Skips the six characters of "VmHWM:"; atol passes over the blanks and stops at the unit, so
    // "VmHWM:  5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

pid_t hostPid(const std::string& directory) {
  const std::string text = readFile(directory + "/fault-host-pid");
  // Both callers act only on a pid above 0, so -1 means there is no host to end.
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

FaultSandbox::FaultSandbox() : tree_((std::filesystem::temp_directory_path() / "vorn-fault-").string()) {
  becomeSubreaper();  // this process inherits the orphaned host and reaps it
}

FaultSandbox::~FaultSandbox() {
  // Runs before tree_ is destroyed, while the pid file can still be read.
  if (pid_t pid = hostPid(directory()); pid > 0) endWithin(pid, std::chrono::milliseconds(0));
}

void FaultSandbox::useFaultHost(const std::vector<std::string>& mode) {
  linkHost(VORN_FAULT_HOST);
  std::string text;
  for (const std::string& line : mode) text += line + "\n";
  writeFile("fault-host-mode", text, 0644);
}

void FaultSandbox::linkHost(const std::string& path) {
  // Throws if uihost already exists, so a sandbox takes one linkHost() or useFaultHost() call.
  std::filesystem::create_symlink(path, directory() + "/uihost");
}

void FaultSandbox::writeFile(const std::string& name, const std::string& content, unsigned mode) {
  tree_.writeFile(name, content, mode);
}

FaultRun FaultSandbox::run(std::chrono::seconds deadline, const std::vector<std::string>& environment) {
  const std::string program = directory() + "/vorn-qt-example";
  std::error_code linked;
  // The error code keeps a second run() from throwing when the link is already there.
  std::filesystem::create_symlink(binDirectory() + "/vorn-qt-example", program, linked);
  ChildSetup setup;
  setup.program = program;
  setup.argument0 = "./vorn-qt-example";
  setup.workingDirectory = directory();
  setup.environment = environmentWith(environment);
  // The loop below drains no output, so a pipe could fill up and block the program; files cannot.
  setup.out = ChildStream::file(directory() + "/program-stdout");
  setup.err = ChildStream::file(directory() + "/program-stderr");

  FaultRun result;
  const auto started = std::chrono::steady_clock::now();
  ChildProcess child(setup);
  if (!child.started()) {
    result.err = "cannot start " + program;
    return result;
  }

  std::optional<ChildEnd> end;
  for (;;) {
    const long hwm = highWaterMarkKib(child.pid());  // read before reaping: /proc goes with the process
    // Sampled about every 10 ms, so growth after the last sample is missed.
    if (hwm > result.peakRssKib) result.peakRssKib = hwm;
    if ((end = child.poll())) {
      result.ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() - started > deadline) {
      // ended stays false here, which tells a timeout from an exit.
      end = child.kill();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Taken before the wait for the host, which therefore doesn't count.
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  result.exitStatus = end->exitStatus();

  // The program never stops its host; give it a moment to end by itself.
  if (pid_t host = hostPid(directory()); host > 0) endWithin(host, std::chrono::seconds(10));

  result.out = readFile(directory() + "/program-stdout");
  result.err = readFile(directory() + "/program-stderr");
  for (const std::string& line : splitLines(readFile(directory() + "/fault-host-requests"))) {
    std::istringstream fields(line);
    std::string tag, port;
    FaultRequest request;
    std::getline(fields, tag, '\t');
    std::getline(fields, port, '\t');
    std::getline(fields, request.endpoint, '\t');
    // Reads to the end of the line, not to a tab, so tabs inside a body survive.
    std::getline(fields, request.body);
    if (tag != "REQ") continue;
    request.remotePort = std::atoi(port.c_str());
    result.requests.push_back(request);
  }
  return result;
}

}  // namespace vorn::test
