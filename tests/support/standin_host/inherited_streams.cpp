/*
 * Looks at the process's own descriptors through /proc/self/fd and by reading standard input.
 */
#include "support/standin_host/inherited_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace vorn::standin {

std::string linkOf(const std::string& path) {
  char target[512] = {};
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  // readlink adds no terminating NUL, so the length comes from its result.
  return n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n));
}

std::string stdinState() {
  char byte = 0;
  // Blocks until a byte or the end arrives, and uses that byte up.
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  return n == 0 ? "eof" : n > 0 ? "data" : "error";
}

bool stderrPipeLeaked() {
  const std::string stderrTarget = linkOf("/proc/self/fd/2");
  for (int fd = 3; fd < 1024; ++fd) {
    // F_GETFD fails on a closed descriptor, which skips it.
    if (::fcntl(fd, F_GETFD) >= 0 && linkOf("/proc/self/fd/" + std::to_string(fd)) == stderrTarget) return true;
  }
  return false;
}

}  // namespace vorn::standin
