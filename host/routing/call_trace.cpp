#include "host/routing/call_trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/routing/host_log.h"

namespace vorn::uihost {

namespace {

// Opens `path` for appending, creating it 0600 when missing, and keeps it
// only when it is a regular file of this user: the trace holds every call,
// typed texts included, so a file or link that someone else planted must not
// receive it. O_NOFOLLOW refuses a link in the last component and O_NONBLOCK
// keeps a FIFO from blocking the open (it has no effect on a regular file);
// the type and owner are then read from the descriptor, so nothing can be
// swapped in between. Gives the descriptor, or -1 with `*why` set.
int openTraceFile(const char* path, std::string* why) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) {
      *why = "it is a symbolic link";
    } else if (error == EISDIR || error == ENXIO) {
      *why = "it is not a regular file";  // a directory; a FIFO or device with no one behind it
    } else {
      *why = std::strerror(error);
    }
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    *why = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *why = "it is not a regular file";
  } else if (status.st_uid != ::geteuid()) {
    *why = "it belongs to another user (uid " + std::to_string(status.st_uid) + ")";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

CallTrace CallTrace::fromEnvironment() {
  CallTrace trace;
  const char* path = std::getenv("UIHOST_TRACE");
  if (path == nullptr || *path == '\0') return trace;
  std::string why;
  trace.fd_ = openTraceFile(path, &why);
  if (trace.fd_ < 0) {
    reportError(std::string("cannot use trace file ") + path + ": " + why + "; running without a trace");
  }
  return trace;
}

CallTrace::CallTrace(CallTrace&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CallTrace& CallTrace::operator=(CallTrace&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CallTrace::~CallTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void CallTrace::recordCall(std::string_view body, bool bodyIsJson, std::string_view answer) {
  if (!enabled()) return;
  const auto asString = [](std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  std::string line = "{\"call\":";
  if (bodyIsJson) {
    // In valid JSON a raw line break can only be white space between tokens.
    const std::size_t start = line.size();
    line.append(body);
    for (std::size_t i = start; i < line.size(); ++i) {
      if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
    }
  } else {
    line += asString(body);
  }
  line += ",\"answer\":";
  line += asString(answer);
  line += "}\n";
  writeText(std::move(line));
}

void CallTrace::recordEvent(std::string_view kind, nlohmann::json detail) {
  if (!enabled()) return;
  detail["event"] = std::string(kind);
  writeLine(detail);
}

void CallTrace::writeLine(const nlohmann::json& line) {
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\n');
  writeText(std::move(text));
}

void CallTrace::writeText(std::string text) {
  // O_APPEND makes each whole write land at the end, so readers never see a
  // half line from this process.
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace vorn::uihost
