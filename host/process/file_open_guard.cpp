#include "host/process/file_open_guard.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>

namespace vorn::uihost {

namespace {
/// The device number of /dev/dri/*.
constexpr unsigned kDrmMajor = 226;
/// True on the guarded thread only; thread-local, so the check costs one
/// load on every other thread.
thread_local bool onGuardedThread = false;
/// Where the guarded thread's refusals are reported.
thread_local ErrorReport refusalReport = nullptr;
/// Guards the refusal report against the report's own writes.
thread_local bool reporting = false;
/// How many calls are being served (nested ones inside modal loops).
thread_local int callDepth = 0;
/// Names reported in the outermost call under way, and names reported at
/// all (forgotten when it reaches kRememberedNames, to stay small).
thread_local std::unordered_set<std::string> reportedInCall;
thread_local std::unordered_set<std::string> reportedEver;
constexpr std::size_t kRememberedNames = 256;

int rawOpenAt(int directory, const char* path, int flags, mode_t mode) {
  return static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
}

void reportRefusal(const char* path, const char* why) {
  if (reporting || path == nullptr) return;
  std::string name(path);
  if (!(callDepth > 0 ? reportedInCall : reportedEver).insert(name).second) return;
  if (reportedEver.size() >= kRememberedNames) reportedEver.clear();
  reportedEver.insert(std::move(name));
  reporting = true;
  refusalReport(std::string("not opened: ") + path + ": " + why);
  reporting = false;
}
}  // namespace

void guardFileOpensOnThisThread(ErrorReport report) {
  refusalReport = report;
  onGuardedThread = true;
}

void beginCallFileReports() {
  if (onGuardedThread && callDepth++ == 0) reportedInCall.clear();
}

void endCallFileReports() {
  if (onGuardedThread && callDepth > 0) --callDepth;
}

const char* openRefusal(int descriptor, int flags) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return "cannot tell what the file is";
  if (S_ISDIR(status.st_mode)) return nullptr;
  // The GPU's render nodes, which an OpenGL driver opens on the GUI thread.
  if (S_ISCHR(status.st_mode) && major(status.st_rdev) == kDrmMajor) return nullptr;
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if ((flags & O_ACCMODE) != O_WRONLY && status.st_size > kMaxReadableFileBytes) {
    return "larger than the 32 MB the host reads";
  }
  return nullptr;
}

int guardedOpenAt(int directory, const char* path, int flags, mode_t mode) {
  if (!onGuardedThread || reporting) return rawOpenAt(directory, path, flags, mode);
  const int descriptor = rawOpenAt(directory, path, flags | O_NONBLOCK, mode);
  if (descriptor < 0) return descriptor;
  if (const char* why = openRefusal(descriptor, flags)) {
    ::close(descriptor);
    reportRefusal(path, why);
    errno = EACCES;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

}  // namespace vorn::uihost
