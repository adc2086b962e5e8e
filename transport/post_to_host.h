// One HTTP exchange with the GUI host.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

/// POSTs `body` to "http://127.0.0.1:8000/" + endpoint with Content-Type
/// "text" and the launch's token (host_token.h), and gives the whole response
/// body, whatever the status, save the statuses with which our host refuses a
/// request unserved (401, 403, 413, 431, 503). When no response arrives
/// (nothing listening, connection lost before an answer), when the answer is
/// larger than kMaxAnswerBytes (http_client.h), or when it is such a refusal,
/// it prints "httpRequest error: <body> -> <error>" on standard output (for a
/// refusal the error is its status, such as "HTTP 503 Service Unavailable")
/// and gives empty text; a body cut short after the response began gives the
/// bytes read.
/// Thread-safe: one process-wide client with kept-alive connections shared by
/// all threads; no time-out, never through a proxy.
std::string postToHost(std::string_view endpoint, std::string_view body);

// Settings that only tests and benchmarks change.
namespace seams {

/// Points postToHost at another base address such as
/// "http://127.0.0.1:PORT/" so that tests can run side by side. Any thread;
/// requests already under way keep the address they started with.
void setHostBaseUrl(std::string baseUrl);

/// Closes the kept-alive connections that no request is using, so that a
/// test server can stop at once.
void closeIdleHostConnections();

}  // namespace seams

}  // namespace vorn
