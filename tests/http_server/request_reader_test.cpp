// The server's request parser keeps only what the server reads of a request;
// what it keeps must be what Beast's own request parser gives for the same
// bytes: the request line, the first field of each name the server reads,
// whether the connection stays open, the body (chunked or not) and the
// errors, whole or in pieces.
#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/server/request_reader.h"

namespace vorn::uihost {
namespace {

namespace http = boost::beast::http;

/// What the server reads of one request, or the error that ended parsing.
struct Read {
  boost::beast::error_code error;
  http::verb method = http::verb::unknown;
  std::string target;
  unsigned version = 0;
  bool keepAlive = false;
  std::vector<std::optional<std::string>> fields;  // host, origin, authorization, expect, connection
  std::string body;

  bool operator==(const Read& other) const {
    if (error || other.error) return error == other.error;
    return method == other.method && target == other.target && version == other.version &&
           keepAlive == other.keepAlive && fields == other.fields && body == other.body;
  }
};

std::ostream& operator<<(std::ostream& out, const Read& read) {
  if (read.error) return out << "error: " << read.error.message();
  out << http::to_string(read.method) << " " << read.target << " HTTP " << read.version
      << (read.keepAlive ? " keep-alive" : " close") << " fields:";
  for (const auto& field : read.fields) out << " [" << (field ? *field : "(none)") << "]";
  return out << " body: " << read.body;
}

constexpr http::field kReadFields[] = {http::field::host, http::field::origin, http::field::authorization,
                                       http::field::expect, http::field::connection};

/// Feeds `text` to `parser` in pieces of `piece` bytes (all at once for 0),
/// as a connection does: what a call leaves unparsed comes again with more.
template <class Parser>
boost::beast::error_code feed(Parser& parser, std::string_view text, std::size_t piece) {
  parser.eager(true);
  parser.body_limit(1024);
  std::string pending;
  std::size_t given = 0;
  while (!parser.is_done()) {
    if (given == text.size() && pending.empty()) return http::error::need_more;
    const std::size_t take = piece == 0 ? text.size() - given : std::min(piece, text.size() - given);
    pending.append(text.substr(given, take));
    given += take;
    boost::beast::error_code ec;
    pending.erase(0, parser.put(boost::asio::buffer(pending), ec));
    if (ec == http::error::need_more) {
      if (given == text.size()) return ec;
      continue;
    }
    if (ec) return ec;
  }
  return {};
}

Read byBeast(std::string_view text, std::size_t piece) {
  http::request_parser<http::string_body> parser;
  Read read;
  read.error = feed(parser, text, piece);
  if (read.error) return read;
  const auto& request = parser.get();
  read.method = request.method();
  read.target = std::string(request.target());
  read.version = request.version();
  read.keepAlive = request.keep_alive();
  for (http::field name : kReadFields) {
    const auto it = request.find(name);
    read.fields.push_back(it == request.end() ? std::nullopt : std::optional<std::string>(std::string(it->value())));
  }
  read.body = request.body();
  return read;
}

Read byRequestReader(RequestHead& head, std::string_view text, std::size_t piece) {
  RequestReader parser(head);
  Read read;
  read.error = feed(parser, text, piece);
  if (read.error) return read;
  read.method = head.method;
  read.target = head.target;
  read.version = head.version;
  read.keepAlive = head.keepAlive();
  for (const RequestField* field : {&head.host, &head.origin, &head.authorization, &head.expect, &head.connection}) {
    const auto value = field->view();
    read.fields.push_back(value ? std::optional<std::string>(std::string(*value)) : std::nullopt);
  }
  read.body = head.body;
  return read;
}

TEST(RequestReader, KeepsWhatBeastsRequestParserGivesForTheSameBytes) {
  const std::string cases[] = {
      // The program's call.
      "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nAccept: */*\r\n"
      "Authorization: Bearer abc\r\nContent-Type: text\r\nContent-Length: 5\r\n\r\n[1,2]",
      // No body, a query, HTTP/1.0 with and without keep-alive.
      "GET /syncCallIntoLocal?x=1 HTTP/1.1\r\nHost: localhost:8000\r\n\r\n",
      "POST /a HTTP/1.0\r\nHost: h\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n",
      "POST /a HTTP/1.0\r\nHost: h\r\nContent-Length: 0\r\n\r\n",
      // The first of repeated fields counts, whatever their case.
      "POST /a HTTP/1.1\r\nhost: first\r\nHOST: second\r\nauthorization: Bearer one\r\n"
      "Authorization: Bearer two\r\nContent-Length: 0\r\n\r\n",
      "POST /a HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
      "POST /a HTTP/1.1\r\nConnection: upgrade, close\r\nContent-Length: 0\r\n\r\n",
      "POST /a HTTP/1.1\r\nOrigin: http://example.com\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nab",
      // Empty values, white space around values.
      "POST /a HTTP/1.1\r\nHost:\r\nOrigin:   \r\nAuthorization:  Bearer  x  \r\nContent-Length: 0\r\n\r\n",
      // A chunked body.
      "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\n\r\n",
      // An unknown method, and errors: a body over the limit, a bad header, a bad length.
      "BREW /pot HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
      "POST /a HTTP/1.1\r\nContent-Length: 2048\r\n\r\n" + std::string(2048, 'x'),
      "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(2048, 'x') + "\r\n0\r\n\r\n",
      "POST /a HTTP/1.1\r\nBad Field: x\r\n\r\n",
      "POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
      "POST /a HTTP/1.1\r\nHost: " + std::string(9000, 'h') + "\r\n\r\n",
      // Cut short.
      "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
  };
  // One head for every request, as a connection keeps one.
  RequestHead head;
  for (const std::string& text : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(text.substr(0, 80) + " in pieces of " + std::to_string(piece));
      const Read expected = byBeast(text, piece);
      EXPECT_EQ(byRequestReader(head, text, piece), expected);
    }
  }
}

TEST(RequestReader, AHeadReusedForTheNextRequestKeepsNothingOfTheLast) {
  RequestHead head;
  const std::string first =
      "POST /first HTTP/1.1\r\nHost: a\r\nOrigin: o\r\nAuthorization: t\r\nExpect: e\r\nConnection: close\r\n"
      "Content-Length: 3\r\n\r\nabc";
  ASSERT_FALSE(byRequestReader(head, first, 0).error);
  const Read second = byRequestReader(head, "GET /second HTTP/1.1\r\n\r\n", 0);
  ASSERT_FALSE(second.error);
  EXPECT_EQ(second.target, "/second");
  EXPECT_EQ(second.method, http::verb::get);
  EXPECT_TRUE(second.keepAlive);
  EXPECT_EQ(second.body, "");
  for (const auto& field : second.fields) EXPECT_FALSE(field.has_value()) << *field;
  EXPECT_EQ(head.path(), "/second");
}

}  // namespace
}  // namespace vorn::uihost
