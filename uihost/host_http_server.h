// The host's HTTP/1.1 server on 127.0.0.1 (cpp-httplib).
//
// Calls wait on each other (a call waits for a ReturnMessage that comes on
// another request, an Exec waits for an Accept), and a kept-alive connection
// holds its server thread for its whole life, so a fixed thread pool could
// deadlock: every connection runs on a thread of its own. Requests have no
// time-out; an idle kept-alive connection closes after an hour.
//
// Refused before anything is served: a request with an Origin header or with
// a Host header other than 127.0.0.1:<port> or localhost:<port> (403: web
// pages and DNS rebinding), a body over kMaxBodyBytes (413).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "uihost/reply_channel.h"

namespace httplib {
class Server;
}

namespace vorn::uihost {

class HostHttpServer {
 public:
  static constexpr std::size_t kMaxBodyBytes = 16u * 1024 * 1024;

  /// Hands one /syncCallIntoLocal body to the GUI thread; the answer comes
  /// through the channel. Called on server threads.
  using Dispatch = std::function<void(std::string body, ReplyChannelPtr channel)>;

  explicit HostHttpServer(Dispatch dispatch);
  ~HostHttpServer();
  HostHttpServer(const HostHttpServer&) = delete;
  HostHttpServer& operator=(const HostHttpServer&) = delete;

  /// Binds 127.0.0.1:`port` (no SO_REUSEPORT, so a taken port is noticed).
  /// Gives empty text on success, else the reason.
  std::string bind(int port);
  /// Accepts connections until stop(). Blocks; run it on a thread of its own.
  void run();
  /// Closes the listening socket; run() then returns. Any thread.
  void stop();
  /// Waits up to `millis` for answers already given to be written out.
  void drainAnswers(int millis);

 private:
  Dispatch dispatch_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<int> answersBeingWritten_{0};
};

}  // namespace vorn::uihost
