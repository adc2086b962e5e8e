// The host's own open(2) family. Defined in the executable, these take the
// place of the C library's for Qt and every library the host loads, so that
// each file the GUI thread opens passes the host's check
// (host/process/file_open_guard.h). Other threads open as before.
// Fortified builds declare open() as an inline wrapper; this file defines it.
#undef _FORTIFY_SOURCE
#include <cstdarg>
#include <fcntl.h>

#include "host/process/file_open_guard.h"

namespace {
// The mode argument is there only when a file may be made.
bool takesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t modeArgument(int flags, va_list arguments) {
  return takesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}
}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return vorn::uihost::guardedOpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return vorn::uihost::guardedOpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return vorn::uihost::guardedOpenAt(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return vorn::uihost::guardedOpenAt(directory, path, flags, mode);
}

// The forms that _FORTIFY_SOURCE builds call when no mode is passed.
int __open_2(const char* path, int flags) { return vorn::uihost::guardedOpenAt(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return vorn::uihost::guardedOpenAt(AT_FDCWD, path, flags, 0); }
int __openat_2(int directory, const char* path, int flags) {
  return vorn::uihost::guardedOpenAt(directory, path, flags, 0);
}
int __openat64_2(int directory, const char* path, int flags) {
  return vorn::uihost::guardedOpenAt(directory, path, flags, 0);
}

}  // extern "C"
