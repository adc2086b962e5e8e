// The host's memory under the to-do example: builds the real to-do window,
// then in each round adds ITEMS items, ticks them all (through their check
// boxes, so that the toggle handler runs as for a click), removes them as
// "Clear done" > Yes does (DeleteLater of every check box) and prints the
// host's resident set (VmRSS of /proc/<pid>/status) before, after adding and
// after removing, and the program's own after removing. Items released,
// neither should grow from round to round.
//
// Usage: todo_host_memory [ROUNDS [ITEMS]]   (defaults 4 and 10000), run
// where it finds uihost (e.g. in build/bin), with DISPLAY or
// QT_QPA_PLATFORM=offscreen, in a network namespace of its own.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vorn/vorn.h"
#include "todo_window.h"
#include "vorn/qt/QApplication.h"
#include "vorn/qt/QCheckBox.h"
#include "vorn/qt/QCoreApplication.h"

namespace {

/// The process id of our child "uihost", if one runs.
std::optional<pid_t> hostPid() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status("/proc/" + name + "/status");
    std::string line, command;
    pid_t parent = -1;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) command = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("PPid:", 0) == 0) parent = std::stoi(line.substr(5));
    }
    if (parent == getpid() && command == "uihost") found = std::stoi(name);
  }
  closedir(proc);
  return found;
}

/// VmRSS of `pid` in KiB; -1 when it cannot be read.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

/// Lets the host run the deferred deletions and lay out, then waits for one
/// answer.
void settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  (void)vorn::QCoreApplication::applicationName();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 4;
  const int items = argc > 2 ? std::atoi(argv[2]) : 10000;
  std::shared_ptr<vorn::todo::TodoWindow> window;
  try {
    (void)vorn::startApplication(argc, argv);
    window = vorn::todo::TodoWindow::build();
  } catch (const vorn::OperationAbandoned&) {
    return 1;
  }
  const auto host = hostPid();
  if (!host) {
    std::fprintf(stderr, "todo_host_memory: no uihost child process found\n");
    return 1;
  }
  std::printf("round  items  host RSS KiB: before  after adding  after removing"
              "  program RSS KiB  seconds: adding  ticking  removing\n");
  for (int round = 1; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    auto lap = [last = start]() mutable {
      const auto now = std::chrono::steady_clock::now();
      const double seconds = std::chrono::duration<double>(now - last).count();
      last = now;
      return seconds;
    };
    const long before = residentKiB(*host);
    std::vector<vorn::todo::ItemKey> keys;
    keys.reserve(items);
    for (int i = 0; i < items; ++i) keys.push_back(window->addItem("item " + std::to_string(i)));
    const double adding = lap();
    settle();
    const long added = residentKiB(*host);
    (void)lap();
    for (const auto key : keys) vorn::QCheckBox(vorn::makeProxy<vorn::qt::QCheckBox>(key)).setChecked(true);
    const auto counts = window->list().counts();
    if (counts.open != 0 || counts.done != static_cast<std::size_t>(items)) {
      std::fprintf(stderr, "todo_host_memory: %zu open and %zu done after ticking %d items\n",
                   counts.open, counts.done, items);
      return 1;
    }
    const double ticking = lap();
    window->removeDone();
    const double removing = lap();
    settle();
    const long removed = residentKiB(*host);
    std::printf("%5d  %5d  %20ld  %12ld  %14ld  %15ld  %15.1f  %7.1f  %8.1f\n", round, items,
                before, added, removed, residentKiB(getpid()), adding, ticking, removing);
    std::fflush(stdout);
  }
  vorn::QApplication::closeAllWindows();  // the host ends with its last window
  vorn::runApplication();
  return 0;
}
