// The ErrorStreamReader: reads the host's standard error line by line, runs
// each callback line as a task of its own and echoes every other line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorn {

class CallbackQueue;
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
/// becomes a task of `handlers` that runs runCallback and hands the result to
/// a copy of `post`: handlers run one at a time in the order of their lines
/// (see callback_queue.h for how a handler waiting in a dialog lets later
/// lines run). The stream is read by `handlers`' delivery thread while it is
/// idle and by the calling thread while it is busy (shared_stream_reader.h),
/// so that a line that comes to an idle queue runs where it was read; the
/// calling thread never waits for a handler. Every other line, an empty one
/// included, is printed whole on standard error. End of stream ends it
/// silently; a read error prints "reading stderr: <reason>"; an over-long
/// line prints "reading stderr: line longer than 65536 bytes", after which
/// the rest of the stream is read and discarded so that the host never
/// blocks on a full pipe. Closes nothing. Blocks; run it on a thread of its
/// own. `handlers` must outlive the tasks it is given.
void runErrorStreamReader(int fd, const CallbackResultPoster& post, CallbackQueue& handlers);

/// The same with callbackLineQueue(), the process's own queue.
void runErrorStreamReader(int fd, const CallbackResultPoster& post);

/// The same, but concurrent: each callback line runs at once on a worker of
/// `workers` (an idle one, or a new one when every worker is busy), so
/// handlers may run several at once and finish in any order. `workers` must
/// outlive the tasks it is given (its destructor waits for them).
void runErrorStreamReader(int fd, const CallbackResultPoster& post, TaskPool& workers);

/// The process's queue of callback lines, whose delivery thread runs every
/// handler that a line asks for. Never destroyed: the program ends without
/// waiting for handlers still running (one may wait in a dialog).
CallbackQueue& callbackLineQueue();

/// The process's workers for concurrent delivery. Never destroyed.
TaskPool& callbackLineWorkers();

}  // namespace vorn
