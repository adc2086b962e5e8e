#include "callbacks/error_stream_reader.h"

#include <string>
#include <utility>

#include "vorn/console.h"
#include "base/line_reader.h"
#include "protocol/protocol_constants.h"
#include "callbacks/callback_queue.h"
#include "callbacks/run_callback.h"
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

template <class Start>
void readCallbackLines(int fd, const CallbackResultPoster& post, const Start& start) {
  const Status end = readLines(fd, [&post, &start](std::string_view line) { handleLine(line, post, start); });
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
  readCallbackLines(fd, post, [&handlers](std::function<void()> task) { return handlers.push(std::move(task)); });
}

void runErrorStreamReader(int fd, const CallbackResultPoster& post, TaskPool& workers) {
  readCallbackLines(fd, post, [&workers](std::function<void()> task) { return workers.run(std::move(task)); });
}

}  // namespace vorn
