// Runs libcurl transfers on the calling thread with poll(2) on the sockets
// libcurl names, through its socket interface.
//
// curl_easy_perform polls each socket for readiness with a zero time-out
// before every read and write, and checks a wake-up socket besides: about
// five polls per exchange. Driven by the socket interface, libcurl is told
// which socket is ready and skips those checks, so that an exchange costs
// its send, one wait and its receive.
#pragma once

#include <curl/curl.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <vector>

namespace vorn {

/// One libcurl multi handle and the sockets it asks to watch. The multi
/// handle keeps the connections of the transfers it ran, so a later transfer
/// to the same address reuses them. One thread at a time; not copyable.
class CurlPollLoop {
 public:
  CurlPollLoop();
  /// Closes the connections it keeps.
  ~CurlPollLoop();
  CurlPollLoop(const CurlPollLoop&) = delete;
  CurlPollLoop& operator=(const CurlPollLoop&) = delete;

  /// False when libcurl could not make the multi handle.
  bool valid() const { return multi_ != nullptr; }

  /// Runs the transfer that `easy` is set up for to its end, on this thread,
  /// without a time-out of its own (only those set on `easy`), and gives its
  /// result as curl_easy_perform would. `easy` is free again afterwards.
  CURLcode perform(CURL* easy);

 private:
  static int onSocket(CURL* easy, curl_socket_t socket, int what, void* user, void* socketData);
  static int onTimer(CURLM* multi, long timeoutMs, void* user);
  CURLcode resultOf(CURL* easy);
  /// Milliseconds until the deadline for poll(2): -1 for none, 0 when due.
  int msUntilDeadline() const;

  CURLM* multi_ = nullptr;
  std::vector<pollfd> watched_;  ///< the sockets libcurl waits on, and for what
  /// When libcurl wants to be told that time has passed; a one-shot timer.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace vorn
