// The process-wide HTTP client used for every exchange with the GUI host.
//
// Built on libcurl, each transfer run by a CurlPollLoop on the requesting
// thread (curl_poll_loop.h). Easy handles are kept in a pool shared by all threads:
// a request takes an idle handle (or makes one), and gives it back when the
// exchange is over, so the connection that handle keeps alive serves the next
// request of whichever thread comes next. Two requests in flight never share
// a connection: each runs on the handle it holds. (libcurl 7.88's shared
// connection cache is documented as unsafe between concurrent threads, so
// connections are kept per handle instead.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vorn/status.h"

namespace vorn {

/// The largest answer body that httpPost takes (after undoing gzip). Real
/// answers are a few bytes; a host that sends more is refused rather than
/// held in memory.
inline constexpr std::size_t kMaxAnswerBytes = 16u * 1024 * 1024;

/// What one exchange brought back.
struct HttpAnswer {
  long status = 0;   ///< the response's status code; 0 when no status line arrived
  std::string body;  ///< every byte of the body read
};

/// POSTs `body` to `url` with Content-Type "text" and, when `authorization` is
/// not empty, that whole header line (such as "Authorization: Bearer ...") as
/// the only headers of our own (no "Expect: 100-continue"; gzip offered and
/// undone; user agent "vorn-qt-example/1.0"), never through a proxy, with no
/// time-out. Prints nothing. Any thread, any number at once.
///
/// Succeeds once a response status line arrived, whatever the status;
/// `*answer` then holds the status and every byte of the body read, even when
/// the connection broke before its end. Fails, with `*answer` empty, when
/// nothing arrived (Code::Unavailable, libcurl's error text with the detail of
/// its error buffer, such as "Couldn't connect to server: Failed to connect to
/// ...") or when the answer is beyond kMaxAnswerBytes (Code::TooLarge, "the
/// answer is larger than 16777216 bytes").
Status httpPost(const std::string& url, std::string_view body, HttpAnswer* answer,
                const std::string& authorization = {});

/// Closes the connections of every idle pooled handle. Requests in flight are
/// not touched. Any thread.
void closeIdleHttpConnections();

}  // namespace vorn
