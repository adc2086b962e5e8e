// The server writes its answers' heads as text: they must be byte for byte
// what Beast's serializer writes for the same response, for each version,
// keep-alive choice, content type and body size.
#include <gtest/gtest.h>

#include <boost/beast/http.hpp>

#include <sstream>
#include <string>

#include "host/server/answer_head.h"

namespace vorn::uihost {
namespace {

namespace http = boost::beast::http;

std::string beastWrites(unsigned version, bool keepAlive, const std::string& contentType, const std::string& body) {
  http::response<http::string_body> response(http::status::ok, version);
  response.set(http::field::content_type, contentType);
  response.keep_alive(keepAlive);
  response.body() = body;
  response.prepare_payload();
  std::ostringstream text;
  text << response;
  return text.str();
}

TEST(AnswerHead, IsWhatBeastWritesForTheSameResponse) {
  struct Case {
    unsigned version;
    bool keepAlive;
    const char* contentType;
    std::string body;
  };
  const Case cases[] = {
      {11, true, "application/json", "null"},
      {11, false, "application/json", "[1,2,3]"},
      {10, true, "application/json", "null"},
      {10, false, "text/plain", ""},
      {11, true, "text/plain", ""},
      {11, true, "application/json", std::string(123456, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("HTTP " + std::to_string(c.version) + (c.keepAlive ? " keep-alive " : " close ") + c.contentType +
                 " " + std::to_string(c.body.size()) + " bytes");
    EXPECT_EQ(okAnswerHead(c.version, c.keepAlive, c.contentType, c.body.size()) + c.body,
              beastWrites(c.version, c.keepAlive, c.contentType, c.body));
    // Written over a connection's buffer that still holds a longer head.
    std::string reused = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: keep-alive\r\n"
                         "Content-Length: 123456789\r\n\r\n";
    writeOkAnswerHead(reused, c.version, c.keepAlive, c.contentType, c.body.size());
    EXPECT_EQ(reused + c.body, beastWrites(c.version, c.keepAlive, c.contentType, c.body));
  }
}

}  // namespace
}  // namespace vorn::uihost
