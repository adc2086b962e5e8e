// Ends the host with its program. The program reads the host's standard
// error through a pipe for as long as it runs; once that pipe has no reader
// left (the program ended, was killed, or closed it), nobody is behind the
// windows any more.
#pragma once

#include <functional>
#include <string>

namespace vorn::uihost {

/// When standard error is a pipe, starts a thread that sleeps in poll() until
/// the pipe's reader is gone (POLLERR, POLLHUP) and then calls `onHangUp`
/// once, on that thread. The thread costs no wake-up before that. Gives empty
/// text when watching (or when standard error is no pipe, and there is
/// nothing to watch), else the reason the thread could not be started.
std::string watchStderrHangUp(std::function<void()> onHangUp);

}  // namespace vorn::uihost
