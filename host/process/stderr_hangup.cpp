#include "host/process/stderr_hangup.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace vorn::uihost {

std::string watchStderrHangUp(std::function<void()> onHangUp) {
  struct stat status {};
  if (::fstat(2, &status) != 0 || !S_ISFIFO(status.st_mode)) return {};
  try {
    std::thread([onHangUp = std::move(onHangUp)] {
      // No events asked for: poll() reports only POLLERR (a pipe without
      // readers), POLLHUP and POLLNVAL, so the thread sleeps until then.
      pollfd watched{2, 0, 0};
      for (;;) {
        const int ready = ::poll(&watched, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (watched.revents & POLLNVAL) != 0) return;
        if ((watched.revents & (POLLERR | POLLHUP)) != 0) break;
      }
      onHangUp();
    }).detach();
  } catch (const std::system_error& failure) {
    return failure.what();
  }
  return {};
}

}  // namespace vorn::uihost
