// The fixed names and numbers of the remote call protocol, shared by the
// program and by uihost so that both sides spell them once.
#pragma once

#include <string>
#include <string_view>

namespace vorn::protocol {

/// The host listens on 127.0.0.1 at this TCP port.
inline constexpr int kHostPort = 8000;

/// Endpoints (without the leading "/"): calls, and the results of callback lines.
inline constexpr std::string_view kCallEndpoint = "syncCallIntoLocal";
inline constexpr std::string_view kSyncResultEndpoint = "syncCallIntoRemoteResponse";
inline constexpr std::string_view kAsyncResultEndpoint = "asyncCallIntoRemoteResponse";
/// Many call messages in one request: a JSON array of them, answered with the
/// array of their answers.
inline constexpr std::string_view kBatchEndpoint = "syncBatchIntoLocal";

/// Inside a batch, {"___answer": n} stands for the answer of the batch's
/// message n (counted from 0), which must come before the message using it.
inline constexpr std::string_view kAnswerReferenceKey = "___answer";

/// The members of an ObjectReference {"___className": text, "___pointer": handle}.
inline constexpr std::string_view kClassNameKey = "___className";
inline constexpr std::string_view kPointerKey = "___pointer";

/// The first element of a BlockRequest ["___block", payload] and of a
/// ReturnMessage ["___return", result].
inline constexpr std::string_view kBlockTag = "___block";
inline constexpr std::string_view kReturnTag = "___return";

/// The marker a Connect message carries after its method name.
inline constexpr std::string_view kCallbackMarker = "___REMOTE_CALLBACK___";

/// The prefixes of callback lines on the host's standard error.
inline constexpr std::string_view kSyncLineMarker = "sync:";
inline constexpr std::string_view kAsyncLineMarker = "async:";

/// True for a line of the host's standard error that asks for a callback:
/// one holding "sync:" anywhere ("async:" holds it too).
inline bool isCallbackLine(std::string_view line) { return line.find(kSyncLineMarker) != std::string_view::npos; }

/// The callback key for an operation name and its marker: the operation name
/// when the marker has no ":", else the text between its first ":" and the
/// next ":" (or its end).
inline std::string callbackKey(std::string_view operation, std::string_view marker) {
  const std::size_t first = marker.find(':');
  if (first == std::string_view::npos) return std::string(operation);
  std::string_view rest = marker.substr(first + 1);
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace vorn::protocol
