// One TCP connection to an HTTP server, opened by libcurl and then used
// directly: each exchange is one send of the whole request and blocking
// receives of the answer, with no poll before either.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "vorn/status.h"

namespace vorn {

/// libcurl's text for `code`, then ": " and `detail` (without its line end)
/// when there is one: "Couldn't connect to server: Failed to connect ...".
std::string curlErrorText(CURLcode code, std::string_view detail);

/// Not copyable; one thread at a time. Closes its connection when it goes.
class KeptConnection {
 public:
  KeptConnection() = default;
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  /// Opens a connection to `authority` ("127.0.0.1:8000"), never through a
  /// proxy, with Nagle's delay off, closing the one it had. Fails
  /// (Code::Unavailable) with libcurl's error text and the detail of its
  /// error buffer, such as "Couldn't connect to server: Failed to connect
  /// to 127.0.0.1 port 8000 ...".
  Status open(const std::string& authority);

  /// True when open to `authority` and the server has neither closed it
  /// nor sent anything unasked since the last answer.
  bool usableFor(std::string_view authority) const;

  void close();

  /// Sends all of `head` and then `body`, in one system call when the
  /// socket takes them. Gives 0, or the errno of the failure.
  int send(std::string_view head, std::string_view body) const;

  /// Waits for bytes and receives up to `size` of them: the count, 0 at the
  /// end of the stream, -1 on an error (errno set). EINTR is retried.
  ssize_t receive(char* buffer, std::size_t size) const;

 private:
  CURL* easy_ = nullptr;  ///< the libcurl handle that owns the socket
  curl_socket_t socket_ = CURL_SOCKET_BAD;
  std::string authority_;
};

}  // namespace vorn
