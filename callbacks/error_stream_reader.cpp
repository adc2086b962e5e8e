#include "callbacks/error_stream_reader.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "vorn/console.h"
#include "base/line_reader.h"
#include "protocol/protocol_constants.h"
#include "callbacks/run_callback.h"

namespace vorn {
namespace {

constexpr std::string_view kAsyncMarker = protocol::kAsyncLineMarker;
constexpr std::string_view kSyncMarker = protocol::kSyncLineMarker;

// The text after the first `marker` up to its next occurrence or the end.
std::string payloadAfter(std::string_view line, std::size_t markerAt, std::string_view marker) {
  std::string_view rest = line.substr(markerAt + marker.size());
  return std::string(rest.substr(0, rest.find(marker)));
}

void answerCallbackLine(const std::string& payload, std::string_view endpoint,
                        const CallbackResultPoster& post) {
  post(endpoint, runCallback(payload));
}

void handleLine(std::string_view line, const CallbackResultPoster& post) {
  CallbackLine request = parseCallbackLine(line);
  if (request.kind == CallbackLine::Kind::None) {
    printErr(line);
    return;
  }
  const std::string_view endpoint = request.kind == CallbackLine::Kind::Async
                                        ? protocol::kAsyncResultEndpoint
                                        : protocol::kSyncResultEndpoint;
  try {
    std::thread(answerCallbackLine, std::move(request.payload), endpoint, post).detach();
  } catch (const std::system_error& e) {
    // No thread to run it on: say so, and still answer so the host does not
    // wait for ever.
    printErr(std::string("callback line not run: cannot start a thread: ") + e.what());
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

void runErrorStreamReader(int fd, const CallbackResultPoster& post) {
  const Status end = readLines(fd, [&post](std::string_view line) { handleLine(line, post); });
  if (end.ok()) return;  // end of stream
  printErr("reading stderr: " + end.message());
  // After an over-long line, keep the pipe flowing so that the host never
  // blocks writing to it.
  if (end.code() == Status::Code::TooLarge) drainStream(fd);
}

}  // namespace vorn
