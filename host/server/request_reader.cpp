/*
 * Copies a request into a RequestHead as Beast's parser calls back: the request line, then the
 * fields, then the body in pieces. The head is held by reference, so it must outlive the reader,
 * and views taken from it end with the next clear(). Each callback resets ec to success, except
 * when a declared body length is more than a string can hold.
 */
#include "host/server/request_reader.h"

#include <boost/beast/core/detail/clamp.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace vorn::uihost {

namespace http = boost::beast::http;

namespace {

// The flag, not an empty value, marks a field as taken: an empty Host followed by "Host: a" stays
// empty.
void keep(RequestField& field, std::string_view value) {
  if (field.present) return;
  field.present = true;
  field.value.assign(value.data(), value.size());
}

}  // namespace

void RequestHead::clear() {
  method = http::verb::unknown;
  target.clear();
  version = 11;
  for (RequestField* field : {&host, &origin, &authorization, &expect, &connection}) {
    field->present = false;
    field->value.clear();
  }
  body.clear();
}

std::string_view RequestHead::path() const {
  const std::string_view whole(target);
  // Without a '?', find gives npos and substr takes the whole target; "/a?b=1" gives "/a".
  return whole.substr(0, whole.find('?'));
}

bool RequestHead::keepAlive() const {
  if (!connection.present) return version >= 11;
  http::token_list tokens{boost::beast::string_view(connection.value.data(), connection.value.size())};
  // The tokens are compared without regard to case, anywhere in the comma-separated list:
  // "Upgrade, Close" ends a 1.1 connection.
  return version < 11 ? tokens.exists("keep-alive") : !tokens.exists("close");
}

void RequestReader::on_request_impl(http::verb method, string_view, string_view target, int version,
                                    error_code& ec) {
  head_.method = method;
  head_.target.assign(target.data(), target.size());
  head_.version = static_cast<unsigned>(version);
  ec = {};
}

// Overridden only because the base declares it pure virtual; a request parser never calls it.
void RequestReader::on_response_impl(int, string_view, int, error_code& ec) { ec = {}; }

void RequestReader::on_field_impl(http::field name, string_view, string_view value, error_code& ec) {
  const std::string_view text(value.data(), value.size());
  switch (name) {
    case http::field::host:
      keep(head_.host, text);
      break;
    case http::field::origin:
      keep(head_.origin, text);
      break;
    case http::field::authorization:
      keep(head_.authorization, text);
      break;
    case http::field::expect:
      keep(head_.expect, text);
      break;
    case http::field::connection:
      keep(head_.connection, text);
      break;
    default:
      break;
  }
  ec = {};
}

void RequestReader::on_header_impl(error_code& ec) { ec = {}; }

void RequestReader::on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& ec) {
  // The declared length is within the body limit here (Beast checks it
  // first), so it is taken at once, as Beast's string body does.
  if (contentLength) {
    // Refused here as a parse error, since reserve would throw for such a length.
    if (*contentLength > head_.body.max_size()) {
      ec = http::error::buffer_overflow;
      return;
    }
    head_.body.reserve(boost::beast::detail::clamp(*contentLength));
  }
  ec = {};
}

std::size_t RequestReader::on_body_impl(string_view body, error_code& ec) {
  head_.body.append(body.data(), body.size());
  ec = {};
  // The count tells Beast how much was consumed; the whole piece is always taken.
  return body.size();
}

void RequestReader::on_chunk_header_impl(std::uint64_t, string_view, error_code& ec) { ec = {}; }

std::size_t RequestReader::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
  // Chunk data comes without its framing, so chunks "ab" and "c" join as "abc".
  return on_body_impl(body, ec);
}

void RequestReader::on_finish_impl(error_code& ec) { ec = {}; }

}  // namespace vorn::uihost
