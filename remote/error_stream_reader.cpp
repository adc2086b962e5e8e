#include "remote/error_stream_reader.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "remote/console.h"
#include "remote/line_reader.h"
#include "remote/post_to_host.h"
#include "remote/run_callback.h"

namespace vorn {
namespace {

constexpr std::string_view kAsyncMarker = "async:";
constexpr std::string_view kSyncMarker = "sync:";

// The text after the first `marker` up to its next occurrence or the end.
std::string payloadAfter(std::string_view line, std::size_t markerAt, std::string_view marker) {
  std::string_view rest = line.substr(markerAt + marker.size());
  return std::string(rest.substr(0, rest.find(marker)));
}

void answerCallbackLine(const std::string& payload, std::string_view endpoint) {
  const std::string result = runCallback(payload);
  postToHost(endpoint, result);  // the answer is not read
}

void handleLine(std::string_view line) {
  CallbackLine request = parseCallbackLine(line);
  if (request.kind == CallbackLine::Kind::None) {
    printErr(line);
    return;
  }
  const std::string_view endpoint = request.kind == CallbackLine::Kind::Async
                                        ? std::string_view("asyncCallIntoRemoteResponse")
                                        : std::string_view("syncCallIntoRemoteResponse");
  try {
    std::thread(answerCallbackLine, std::move(request.payload), endpoint).detach();
  } catch (const std::system_error& e) {
    // No thread to run it on: say so, and still answer so the host does not
    // wait for ever.
    printErr(std::string("callback line not run: cannot start a thread: ") + e.what());
    postToHost(endpoint, "");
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

void runErrorStreamReader(int fd) {
  const LineReadEnd end = readLines(fd, handleLine);
  switch (end.kind) {
    case LineReadEnd::Kind::EndOfStream:
      return;
    case LineReadEnd::Kind::ReadError:
      printErr("reading stderr: " + std::system_category().message(end.error));
      return;
    case LineReadEnd::Kind::TooLong:
      printErr("reading stderr: line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      // Keep the pipe flowing so that the host never blocks writing to it.
      drainStream(fd);
      return;
  }
}

void startErrorStreamReader(int fd) {
  if (fd < 0) return;
  std::thread(runErrorStreamReader, fd).detach();
}

}  // namespace vorn
