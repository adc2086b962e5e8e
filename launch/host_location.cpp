/*
 * Works out where the host binary is, or where a download should put it. currentLocationInputs
 * gathers the working directory, argument 0 and TMPDIR from the process; the caller may add an
 * installed directory before passing them to locateHost. That tries the working directory, then
 * the program's own, then the installed one, and reports each candidate on standard error. The
 * result depends only on the inputs and on what stat finds, and a path comes back even when
 * nothing exists there.
 */
#include "launch/host_location.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vorn/console.h"

namespace vorn {
namespace {

constexpr std::string_view kHostName = "uihost";
constexpr std::string_view kMacPrivateTemp = "/private/var/folders/";
constexpr std::string_view kMacTemp = "/var/folders/";

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string withHostName(const std::string& directory) {
  return joinPath(directory, std::string(kHostName));
}

// argument 0's directory made absolute; empty when it cannot be determined
// (a relative argument 0 and no known working directory).
std::string absoluteProgramDirectory(const std::string& argument0,
                                     const std::string& workingDirectory) {
  const std::string directory = directoryPart(argument0);
  if (!directory.empty() && directory.front() == '/') return directory;
  if (workingDirectory.empty()) return {};
  return joinPath(workingDirectory, directory);
}

std::string workingDirectoryHost(const LocationInputs& inputs) {
  return withHostName(inputs.workingDirectory);
}

}  // namespace

LocationInputs currentLocationInputs() {
  LocationInputs inputs;
  std::vector<char> buffer(4096);
  while (true) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      inputs.workingDirectory = buffer.data();
      break;
    }
    // Only ERANGE means the buffer was too short. It doubles from 4096 bytes, the last try being
    // at 2 MiB; after any other error workingDirectory stays as it was initialised.
    if (errno != ERANGE || buffer.size() > (1u << 20)) break;
    buffer.resize(buffer.size() * 2);
  }

  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  if (cmdline) {
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // Arguments in cmdline are separated by NUL bytes, so the first one ends at the first NUL. If
    // nothing can be read, argument0 stays unset and locateHost skips the program's directory.
    if (!all.empty()) inputs.argument0 = all.substr(0, all.find('\0'));
  }

  if (const char* tmpdir = std::getenv("TMPDIR")) inputs.tmpdir = tmpdir;
  return inputs;
}

HostLocation locateHost(const LocationInputs& inputs) {
  std::vector<std::string> searchList{inputs.workingDirectory};
  if (inputs.argument0) {
    std::string programDirectory =
        absoluteProgramDirectory(*inputs.argument0, inputs.workingDirectory);
    if (programDirectory != inputs.workingDirectory) searchList.push_back(std::move(programDirectory));
  }

  std::string located;
  bool found = false;
  bool stopped = false;
  for (const std::string& directory : searchList) {
    const std::string candidate = withHostName(directory);
    printErr("looking for uihost in: " + candidate);
    if (startsWith(candidate, kMacPrivateTemp)) {
      const bool haveTmpdir = inputs.tmpdir && !inputs.tmpdir->empty();
      located = withHostName(haveTmpdir ? *inputs.tmpdir : std::string("/tmp"));
      // Stopping also rules out the installed directory below, so this choice stands whether or
      // not a file is there.
      stopped = true;
      break;
    }
    if (startsWith(candidate, kMacTemp) || startsWith(candidate, kTemporaryBuildPrefix)) {
      located = workingDirectoryHost(inputs);
      stopped = true;
      break;
    }
    struct stat status {};
    // Set before the stat, so when every lookup misses, the last directory searched becomes the
    // download target.
    located = candidate;
    if (::stat(candidate.c_str(), &status) == 0) {
      found = true;
      break;
    }
  }
  const std::string installed =
      inputs.installedDirectory.empty() ? std::string() : cleanPath(inputs.installedDirectory);
  if (!found && !stopped && !installed.empty() &&
      std::find(searchList.begin(), searchList.end(), installed) == searchList.end()) {
    const std::string candidate = withHostName(installed);
    printErr("looking for uihost in: " + candidate);
    struct stat status {};
    // A miss here keeps the earlier candidate, so an installed directory without a host never
    // becomes the download target.
    if (::stat(candidate.c_str(), &status) == 0) located = candidate;
  }

  HostLocation result;
  result.searchDirectory = directoryPart(located);
  struct stat status {};
  result.exists = ::stat(located.c_str(), &status) == 0;
  // searchDirectory is already fixed: if /work/uihost is a directory, it stays /work while
  // locatedPath becomes /work/uihost/uihost. The exists flag then speaks for the directory, not
  // for the file inside it.
  if (result.exists && S_ISDIR(status.st_mode)) located = withHostName(located);
  result.locatedPath = located;
  printErr("final uihost location: " + result.locatedPath);
  return result;
}

}  // namespace vorn
