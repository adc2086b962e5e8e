// The process-wide HTTP client used for every exchange with the GUI host.
//
// Each connection is opened by libcurl (kept_connection.h) and then used
// directly: a request is one send of its head and body, its answer is read
// with blocking receives into Boost.Beast's parser (answer_reader.h), so that
// an exchange costs its send and its receives, with no poll and none of
// libcurl's per-transfer machinery. Connections are kept in a pool shared by
// all threads: a request takes an idle one (or opens one) and gives it back
// when the exchange is over, so that it serves the next request of whichever
// thread comes next. Two requests in flight never share a connection.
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

/// POSTs `body` to `url` ("http://authority/path") over HTTP/1.1 with
/// Content-Type "text" and, when `authorization` is not empty, that whole
/// header line (such as "Authorization: Bearer ...") as the only headers of
/// our own (no "Expect: 100-continue"; gzip offered and undone, deflate
/// undone too; user agent "vorn-qt-example/1.0"), never through a proxy, with
/// no time-out. Interim answers (100 Continue) are skipped. A kept connection
/// that took nothing of the request (the server had closed it) is replaced
/// and the request sent once more. Prints nothing. Any thread, any number at
/// once.
///
/// Succeeds once a response's status line and header arrived, whatever the
/// status; `*answer` then holds the status and every byte of the body read,
/// even when the connection broke before its end. Fails, with `*answer` empty
/// (Code::Unavailable, libcurl's text for the failure and its detail), when no
/// connection could be made ("Couldn't connect to server: Failed to connect
/// to ..."), when nothing arrived ("Server returned nothing (no headers, no
/// data): Empty reply from server", or a receive failure), when what arrived
/// is no HTTP answer ("Weird server reply: ..."), or when `url` is not an
/// http:// address; and when the answer is beyond kMaxAnswerBytes
/// (Code::TooLarge, "the answer is larger than 16777216 bytes").
Status httpPost(const std::string& url, std::string_view body, HttpAnswer* answer,
                const std::string& authorization = {});

/// Closes every idle kept connection. Requests in flight are
/// not touched. Any thread.
void closeIdleHttpConnections();

}  // namespace vorn
