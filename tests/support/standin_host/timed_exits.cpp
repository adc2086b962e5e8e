/*
 * Ends the process from a detached thread that sleeps first, so the caller returns at once. The
 * arguments are captured by value because the caller's frame may be gone by then.
 */
#include "support/standin_host/timed_exits.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

namespace vorn::standin {

void exitAfter(std::chrono::milliseconds delay, int status, std::function<void()> last) {
  std::thread([delay, status, last = std::move(last)] {
    std::this_thread::sleep_for(delay);
    if (last) last();
    std::_Exit(status);
  }).detach();
}

void raiseAfter(std::chrono::milliseconds delay, int signal, std::function<void()> last) {
  std::thread([delay, signal, last = std::move(last)] {
    std::this_thread::sleep_for(delay);
    if (last) last();
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // a crash test leaves no core file
    // A handler or an ignored signal would otherwise let the process outlive the raise.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }).detach();
}

}  // namespace vorn::standin
