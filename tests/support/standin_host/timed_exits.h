// A stand-in host's ends on a timer: an exit status or a signal, after a
// delay, from a thread of its own (the serving threads go on meanwhile).
#pragma once

#include <chrono>
#include <functional>

namespace vorn::standin {

/// After `delay`, runs `last` (a final record, a flush) and ends the process
/// at once with `status` (std::_Exit: no destructors, no stdio flush).
void exitAfter(std::chrono::milliseconds delay, int status, std::function<void()> last = {});

/// After `delay`, runs `last` and ends the process by `signal`, its default
/// action restored and without a core file.
void raiseAfter(std::chrono::milliseconds delay, int signal, std::function<void()> last = {});

}  // namespace vorn::standin
