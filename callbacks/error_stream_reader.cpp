#include "callbacks/error_stream_reader.h"

#include <string>
#include <utility>

#include "vorn/console.h"
#include "base/line_reader.h"
#include "protocol/protocol_constants.h"
#include "callbacks/callback_queue.h"
#include "callbacks/run_callback.h"
#include "callbacks/shared_stream_reader.h"
#include "callbacks/task_pool.h"

namespace vorn {
namespace {

constexpr std::string_view kAsyncMarker = protocol::kAsyncLineMarker;
constexpr std::string_view kSyncMarker = protocol::kSyncLineMarker;

// The text after the first `marker` up to its next occurrence or the end.
std::string payloadAfter(std::string_view line, std::size_t markerAt, std::string_view marker) {
  std::string_view rest = line.substr(markerAt + marker.size());
  return std::string(rest.substr(0, rest.find(marker)));
}

// Runs one line's task through `start` (a queue's push or a pool's run).
template <class Start>
void handleLine(std::string_view line, const CallbackResultPoster& post, const Start& start) {
  CallbackLine request = parseCallbackLine(line);
  if (request.kind == CallbackLine::Kind::None) {
    printErr(line);
    return;
  }
  const std::string_view endpoint = request.kind == CallbackLine::Kind::Async
                                        ? protocol::kAsyncResultEndpoint
                                        : protocol::kSyncResultEndpoint;
  // The task keeps its own copy of `post`: it may outlive the reader.
  const Status started = start([payload = std::move(request.payload), endpoint, post] {
    post(endpoint, runCallback(payload));
  });
  if (!started.ok()) {
    // No thread to run it on: say so, and still answer so the host does not
    // wait for ever.
    printErr("callback line not run: " + started.message());
    post(endpoint, "");
  }
}

}  // namespace

CallbackLine parseCallbackLine(std::string_view line) {
  if (const std::size_t at = line.find(kAsyncMarker); at != std::string_view::npos) {
    return CallbackLine{CallbackLine::Kind::Async, payloadAfter(line, at, kAsyncMarker)};
  }
  if (const std::size_t at = line.find(kSyncMarker); at != std::string_view::npos) {
    return CallbackLine{CallbackLine::Kind::Sync, payloadAfter(line, at, kSyncMarker)};
  }
  return CallbackLine{};
}

CallbackQueue& callbackLineQueue() {
  static CallbackQueue* instance = new CallbackQueue;
  return *instance;
}

TaskPool& callbackLineWorkers() {
  static TaskPool* instance = new TaskPool;
  return *instance;
}

namespace {

// How the stream ended: silently at its end, else said in one line.
void reportEnd(int fd, const Status& end) {
  if (end.ok()) return;  // end of stream
  printErr("reading stderr: " + end.message());
  // After an over-long line, keep the pipe flowing so that the host never
  // blocks writing to it.
  if (end.code() == Status::Code::TooLarge) drainStream(fd);
}

}  // namespace

void runErrorStreamReader(int fd, const CallbackResultPoster& post) {
  runErrorStreamReader(fd, post, callbackLineQueue());
}

void runErrorStreamReader(int fd, const CallbackResultPoster& post, CallbackQueue& handlers) {
  const auto start = [&handlers](std::function<void()> task) { return handlers.push(std::move(task)); };
  // The delivery thread reads the stream itself while it is idle, so that a
  // line that comes then runs where it was read; this thread reads while
  // the delivery thread is busy (shared_stream_reader.h).
  SharedStreamReader reader(fd, [&post, &start](std::string_view line) { handleLine(line, post, start); });
  const bool shared = reader.valid() && handlers.attachIdleWork(reader.idleWork()).ok();
  const Status end = reader.runReaderSide(shared);
  if (shared) handlers.detachIdleWork();
  reportEnd(fd, end);
}

void runErrorStreamReader(int fd, const CallbackResultPoster& post, TaskPool& workers) {
  const auto start = [&workers](std::function<void()> task) { return workers.run(std::move(task)); };
  reportEnd(fd, readLines(fd, [&post, &start](std::string_view line) { handleLine(line, post, start); }));
}

}  // namespace vorn
