// The ErrorStreamReader: reads the host's standard error line by line, runs
// each callback line as a task of its own and echoes every other line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorn {

class TaskPool;

/// What a line of the host's error stream asks for.
struct CallbackLine {
  enum class Kind { None, Sync, Async } kind = Kind::None;
  std::string payload;  ///< for Sync and Async: the text after the marker
};

/// Classifies one line (without its line end): "async:" anywhere wins over
/// "sync:"; the payload runs from after the first marker to its next
/// occurrence or the end of the line.
CallbackLine parseCallbackLine(std::string_view line);

/// Hands a callback line's result text to the host at `endpoint`
/// ("syncCallIntoRemoteResponse" or "asyncCallIntoRemoteResponse"); the
/// answer is not read. Called on the callback's own thread.
using CallbackResultPoster = std::function<void(std::string_view endpoint, const std::string& result)>;

/// Reads `fd` until end of stream or a read error, by the line rules of
/// line_reader.h (LF ends a line, one CR before it dropped, a last line
/// without LF counts, at most 65,536 bytes with the LF). Each callback line
/// becomes a task of the process's callback workers (a TaskPool) that runs
/// runCallback and hands the result to a copy of `post`, so lines run at once
/// and a handler that blocks holds up no other (the reader does not wait for
/// them); every
/// other line, an empty one included, is printed whole on standard error.
/// End of stream ends it silently; a read error prints
/// "reading stderr: <reason>"; an over-long line prints
/// "reading stderr: line longer than 65536 bytes", after which the rest of
/// the stream is read and discarded so that the host never blocks on a full
/// pipe. Closes nothing. Blocks; run it on a thread of its own.
void runErrorStreamReader(int fd, const CallbackResultPoster& post);

/// The same, running callback lines on `workers`, which must outlive the
/// tasks it is given (its destructor waits for them).
void runErrorStreamReader(int fd, const CallbackResultPoster& post, TaskPool& workers);

}  // namespace vorn
