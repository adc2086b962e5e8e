/*
 * Starts the host program as a child process, collects what it writes to its error stream, and
 * talks to it over port 8000 of the loopback address. The constructor starts a thread that splits
 * the pipe's bytes into lines and stores them under a mutex; the counting and waiting methods read
 * the same list under that mutex. A test therefore takes a count, sends its message, and looks at
 * the lines from that count on. The free functions post messages with the test token added, or
 * send a request byte for byte.
 */
#include "host_child.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/time.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback.h"

namespace vorn::test {

std::string builtProgramDir() {
  // The environment wins over the compiled-in directory, and an empty variable counts as unset.
  // The last fallback is relative to the working directory.
  if (const char* dir = std::getenv("VORN_BIN_DIR"); dir != nullptr && *dir != '\0') return dir;
#ifdef VORN_BIN_DIR
  return VORN_BIN_DIR;
#else
  return "build/bin";
#endif
}

bool waitForPort8000Free(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (loopbackPortBindable(8000)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

HostChild::HostChild(std::vector<std::string> extraEnvironment, std::string program, bool withToken) {
  if (program.empty()) program = builtProgramDir() + "/uihost";
  int pipeFds[2];
  // Without a pipe no child is made: child_ stays null, which waitUntilListening reports as false
  // and waitForExit as -1.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  ChildSetup setup;
  setup.program = program;
  setup.environment = hostEnvironment(std::move(extraEnvironment), withToken);
  setup.err = ChildStream::descriptor(pipeFds[1]);
  child_ = std::make_unique<ChildProcess>(setup);
  ::close(pipeFds[1]);
  reader_ = std::thread([this, fd = pipeFds[0]] { readErrors(fd); });
}

HostChild::~HostChild() {
  child_.reset();  // killed and reaped if it still runs, which closes its end of the pipe
  // The reader ends when the pipe does, so joining before the child is gone would wait for as long
  // as the host runs.
  if (reader_.joinable()) reader_.join();
}

void HostChild::readErrors(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // A read can end in the middle of a line: "ab\ncd" stores "ab" and keeps "cd" until the rest
    // arrives.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(pending.substr(0, end));
      lastLineAt_ = std::chrono::steady_clock::now();
      pending.erase(0, end + 1);
      newLine_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending.empty()) lines_.push_back(pending);
  newLine_.notify_all();
  ::close(fd);
}

bool waitUntilPort8000Accepts(std::chrono::milliseconds timeout) {
  return waitUntilLoopbackAccepts(8000, timeout);
}

bool HostChild::waitUntilListening(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A host that has already ended, or did not start, gives false at once instead of using up the
    // timeout.
    if (!child_ || waitForExit(std::chrono::milliseconds(0))) return false;
    if (loopbackAccepts(8000)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An empty result means the host is still running after the timeout; -1 means it was never
// started.
std::optional<int> HostChild::waitForExit(std::chrono::milliseconds timeout) {
  if (!child_ || !child_->started()) return -1;
  const std::optional<ChildEnd> end = child_->waitForEnd(timeout);
  if (!end) return std::nullopt;
  return end->exitStatus();
}

std::vector<std::string> HostChild::errorLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::size_t HostChild::errorLineCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

std::size_t HostChild::settledErrorLineCount(std::chrono::milliseconds quiet) {
  return settledErrorLinesFrom(0, quiet).size();
}

std::optional<std::string> HostChild::waitForErrorLine(
    std::size_t from, const std::function<bool(const std::string&)>& match,
    std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<std::string> found;
  // The lines already there are checked before any waiting. match runs with mutex_ held, so it
  // must not call back into this object's locking methods.
  newLine_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (match(lines_[i])) {
        found = lines_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<std::string> HostChild::settledErrorLinesFrom(std::size_t from,
                                                          std::chrono::milliseconds quiet) {
  for (;;) {
    // Sleeps before taking the lock, so that the reader can add lines in the meantime.
    std::this_thread::sleep_for(quiet / 3);
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::chrono::steady_clock::now() - lastLineAt_ >= quiet) {
      // A start beyond the end is pulled back to it and gives an empty list.
      return {lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())), lines_.end()};
    }
  }
}

std::optional<HttpReply> postToPort8000(const std::string& path, const std::string& body,
                                        const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Client client("127.0.0.1", 8000);
  client.set_read_timeout(30, 0);
  client.set_write_timeout(30, 0);
  httplib::Headers extra;
  bool ownAuthorization = false;
  for (const auto& [name, value] : headers) {
    extra.emplace(name, value);
    // Header names ignore case. A caller's own header replaces the token, since adding both would
    // send two.
    if (strcasecmp(name.c_str(), "Authorization") == 0) ownAuthorization = true;
  }
  if (!ownAuthorization) extra.emplace("Authorization", "Bearer " + testHostToken());
  auto result = client.Post(path.c_str(), extra, body, "text");
  if (!result) return std::nullopt;
  return HttpReply{result->status, result->body};
}

std::string callHostText(const std::string& body) {
  auto reply = postToPort8000("/syncCallIntoLocal", body);
  return reply ? reply->body : "<no answer>";
}

HttpReply rawExchange(const std::string& request) {
  const int fd = connectToLoopback(8000, std::chrono::seconds(10));
  if (fd < 0) return {};
  (void)sendAll(fd, request);
  std::string answer;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  HttpReply reply;
  const std::size_t headerEnd = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos) return reply;
  // "HTTP/1.1 " is 9 characters, so the status number starts at index 9.
  reply.status = std::atoi(answer.c_str() + 9);
  reply.body = answer.substr(headerEnd + 4);
  return reply;
}

std::string testTokenHeader() { return "Authorization: Bearer " + testHostToken() + "\r\n"; }

}  // namespace vorn::test
