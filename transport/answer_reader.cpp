#include "transport/answer_reader.h"

#include <zlib.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

namespace http = boost::beast::http;

// libcurl's limit on an answer's header, kept so that the same hosts pass.
constexpr std::uint32_t kMaxHeaderBytes = 100 * 1024;

// An encoded body may be a little longer than the body it undoes to; the
// limit on the body itself is checked once it is undone.
std::size_t encodedLimit(std::size_t maxBodyBytes) { return maxBodyBytes + maxBodyBytes / 64 + 4096; }

bool isInterim(unsigned status) { return status >= 100 && status < 200 && status != 101; }

// gzip, x-gzip and deflate are undone; anything else is taken as it came.
bool isInflatable(std::string_view encoding) {
  while (!encoding.empty() && (encoding.front() == ' ' || encoding.front() == '\t')) encoding.remove_prefix(1);
  while (!encoding.empty() && (encoding.back() == ' ' || encoding.back() == '\t')) encoding.remove_suffix(1);
  std::string lower(encoding);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "gzip" || lower == "x-gzip" || lower == "deflate";
}

}  // namespace

struct AnswerReader::Parser {
  explicit Parser(std::size_t maxBodyBytes) {
    beast.header_limit(kMaxHeaderBytes);
    // Not eager: Beast's eager pass goes on into a body that arrived with
    // the header and forgets that the announced length was over the limit.
    // The body is read by the next put() of the same loop instead.
    beast.body_limit(encodedLimit(maxBodyBytes));
  }
  http::response_parser<http::string_body> beast;
  long status = 0;
  bool keepAlive = false;
};

AnswerReader::AnswerReader(std::size_t maxBodyBytes)
    : parser_(std::make_unique<Parser>(maxBodyBytes)), maxBodyBytes_(maxBodyBytes) {}

AnswerReader::~AnswerReader() = default;

AnswerState AnswerReader::feed(std::string_view bytes) {
  if (bytes.empty()) return done_ ? AnswerState::Complete : AnswerState::NeedMore;
  anyBytes_ = true;
  pending_.append(bytes);
  if (done_) return AnswerState::Complete;  // bytes after the answer: kept, so the connection is not reused
  return parse();
}

AnswerState AnswerReader::parse() {
  while (!pending_.empty()) {
    boost::system::error_code ec;
    const std::size_t used = parser_->beast.put(boost::asio::buffer(pending_.data(), pending_.size()), ec);
    pending_.erase(0, used);
    if (ec == http::error::need_more) return AnswerState::NeedMore;
    if (ec) {
      tooLarge_ = ec == http::error::body_limit;
      if (tooLarge_) std::string().swap(parser_->beast.get().body());  // the memory goes back at once
      failure_ = ec.message();
      return AnswerState::Broken;
    }
    if (parser_->beast.is_done()) {
      if (!isInterim(parser_->beast.get().result_int())) return complete();
      parser_ = std::make_unique<Parser>(maxBodyBytes_);  // a "100 Continue": the answer follows
      continue;
    }
    if (used == 0) return AnswerState::NeedMore;
  }
  return AnswerState::NeedMore;
}

AnswerState AnswerReader::end() {
  if (done_) return AnswerState::Complete;
  if (!anyBytes_) {
    failure_ = "the connection ended before any answer";
    return AnswerState::Broken;
  }
  boost::system::error_code ec;
  parser_->beast.put_eof(ec);
  if (!ec && parser_->beast.is_done()) return complete();  // a body that runs to the connection's end
  if (parser_->beast.is_header_done()) {
    cutShort_ = true;
    return complete();
  }
  failure_ = ec ? ec.message() : std::string("the connection ended within the answer's header");
  return AnswerState::Broken;
}

AnswerState AnswerReader::complete() {
  done_ = true;
  auto& message = parser_->beast.get();
  parser_->status = message.result_int();
  parser_->keepAlive = message.keep_alive() && message.result_int() != 101;
  std::string raw = std::move(message.body());
  const boost::beast::string_view encoding = message[http::field::content_encoding];
  if (isInflatable(std::string_view(encoding.data(), encoding.size()))) {
    bool whole = true;
    body_ = inflateBody(raw, maxBodyBytes_, &tooLarge_, &whole);
  } else if (raw.size() > maxBodyBytes_) {
    tooLarge_ = true;
  } else {
    body_ = std::move(raw);
  }
  if (!tooLarge_) return AnswerState::Complete;
  std::string().swap(body_);  // the memory goes back at once
  failure_ = "body limit exceeded";
  return AnswerState::Broken;
}

bool AnswerReader::headerArrived() const { return done_ || parser_->beast.is_header_done(); }

long AnswerReader::status() const {
  if (done_) return parser_->status;
  return parser_->beast.is_header_done() ? parser_->beast.get().result_int() : 0;
}

bool AnswerReader::connectionReusable() const {
  return done_ && !tooLarge_ && !cutShort_ && pending_.empty() && parser_->keepAlive;
}

std::string AnswerReader::takeBody() {
  if (tooLarge_) return {};
  if (done_) return std::move(body_);
  // Broken within the body: what had arrived of it, as it came.
  if (parser_->beast.is_header_done()) return std::move(parser_->beast.get().body());
  return {};
}

std::string inflateBody(std::string_view encoded, std::size_t maxBytes, bool* tooLarge, bool* complete) {
  *tooLarge = false;
  *complete = false;
  z_stream stream{};
  // 15 window bits, +32: the gzip or the zlib wrapper, whichever it is.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return {};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.data()));
  stream.avail_in = static_cast<uInt>(encoded.size());
  std::string out;
  char chunk[16384];
  int step = Z_OK;
  while (step == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    step = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (produced > maxBytes - out.size()) {
      *tooLarge = true;
      out.clear();
      break;
    }
    out.append(chunk, produced);
  }
  *complete = step == Z_STREAM_END;
  inflateEnd(&stream);
  return out;
}

}  // namespace vorn
