// A Beast parser for the server's requests that keeps only what the server
// looks at: the request line, the first of each of the few header fields the
// gate and the connection read, and the body. Beast's own request parser
// files every field in a searchable list (an allocation and a tree insertion
// each) for the server to look up five of them; this one keeps those five as
// they pass. Beast still checks the syntax, the header's size, Content-Length
// and the chunked coding, and keeps the body within its limit, as for any
// parser.
#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::uihost {

/// One header field the server reads: the first one of its name counts, as
/// a lookup in Beast's field list finds the first.
struct RequestField {
  bool present = false;
  std::string value;

  std::optional<std::string_view> view() const {
    return present ? std::optional<std::string_view>(value) : std::nullopt;
  }
};

/// What a connection keeps of its current request. Its texts keep their
/// capacity from one request to the next, so that a kept-alive connection
/// parses its requests' heads without the heap.
struct RequestHead {
  boost::beast::http::verb method = boost::beast::http::verb::unknown;
  std::string target;
  unsigned version = 11;
  RequestField host;
  RequestField origin;
  RequestField authorization;
  RequestField expect;
  RequestField connection;
  std::string body;

  /// Empties it for the next request (capacities stay).
  void clear();
  /// The target without its query.
  std::string_view path() const;
  /// Whether the connection stays open after the answer, by the version and
  /// the first Connection field, as Beast's message decides it.
  bool keepAlive() const;
};

/// Parses one request into a RequestHead; make a new one for each request.
class RequestReader : public boost::beast::http::basic_parser<true> {
 public:
  /// `head` is cleared and then filled as the request is parsed.
  explicit RequestReader(RequestHead& head) : head_(head) { head_.clear(); }

  RequestHead& head() { return head_; }

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target, int version,
                       error_code& ec) override;
  void on_response_impl(int, string_view, int, error_code& ec) override;
  void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                     error_code& ec) override;
  void on_header_impl(error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& ec) override;
  std::size_t on_body_impl(string_view body, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& ec) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code& ec) override;
  void on_finish_impl(error_code& ec) override;

  RequestHead& head_;
};

}  // namespace vorn::uihost
