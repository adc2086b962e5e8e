// The host's check on the files its GUI thread opens. Qt reads files for
// many members (an image or icon from a file name, a text document's
// resources, <img> in rich text, url() in a style sheet, fonts), and the file
// names reach it embedded in texts as well as in arguments; so the check
// sits where they all meet, at open(2). On the guarded thread only a
// regular file (or a directory) is opened, and for reading only one of at
// most kMaxReadableFileBytes: a FIFO or a socket would block the thread in
// open() or read(), and a device such as /dev/zero would feed it without end.
// The host's executable routes open, open64, openat and their fortified
// forms here (host/open_interposition.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

#include "host/process/error_report.h"

namespace vorn::uihost {

/// Largest regular file the guarded thread opens for reading.
inline constexpr off_t kMaxReadableFileBytes = 32LL * 1024 * 1024;

/// Makes the calling thread (the GUI thread, once Qt has started) the
/// guarded one, whose refusals go to `report`. Threads other than it open
/// files unchecked.
void guardFileOpensOnThisThread(ErrorReport report);

/// openat(2) with the check when the calling thread is the guarded one: a
/// refused file gives -1 with errno EACCES and one line on standard error
/// (once per name and call, see beginCallFileReports()).
/// The check opens with O_NONBLOCK and keeps the caller's flags otherwise,
/// so that even a file swapped for a FIFO after a look cannot block.
int guardedOpenAt(int directory, const char* path, int flags, mode_t mode);

/// Marks the start and the end of serving one call on the guarded thread
/// (calls nest inside modal loops). Within a call each refused name gives one
/// line; outside calls, where Qt lays out and paints and may retry a name
/// again and again, only a name not reported before does.
void beginCallFileReports();
void endCallFileReports();

/// Why `path` (already opened as `descriptor` with `flags`) may not be kept
/// open on the guarded thread; null when it may.
const char* openRefusal(int descriptor, int flags);

}  // namespace vorn::uihost
