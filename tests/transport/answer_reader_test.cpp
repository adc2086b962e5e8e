// AnswerReader: one HTTP answer from the bytes of a connection, whichever
// way they are framed and cut, its encoding undone, and whether the
// connection may carry the next exchange.
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/answer_reader.h"

namespace vorn {
namespace {

// The body limit given to the readers here. The tests use 64 bytes as the largest body accepted
// and 65 as the smallest refused.
constexpr std::size_t kLimit = 64;

// `text` compressed with the gzip wrapper (`gzip`) or the zlib one.
std::string compressed(const std::string& text, bool gzip) {
  // A window size of 15 asks zlib for its own wrapper; adding 16 asks for the gzip one.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Room for the whole result, so that the single deflate call with Z_FINISH can reach
  // Z_STREAM_END; the unused rest is cut off by total_out below.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Each line in `headers` must bring its own "\r\n". The length counts the body as sent, so for a
// compressed body it is the compressed size.
std::string answerWith(const std::string& headers, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One answer as delivered and what the reader should say of it. When `state` is NeedMore, the
// fields after it are not compared.
struct Case {
  const char* name;
  std::string bytes;      // what the connection delivers
  bool thenEnds;          // the connection ends after them
  AnswerState state;      // where the answer stands then
  long status;
  // What the reader gives out, with chunk framing and a known encoding already undone.
  std::string body;
  bool reusable;
  bool cutShort;
};

std::vector<Case> framingCases() {
  const std::string gzipped = compressed(R"(["compressed",12345,"xxxxxxxxxx"])", true);
  const std::string zlibbed = compressed("[1,2,3]", false);
  // Some rows differ by one detail. "abc" under a length of 10 is Complete and cut short when the
  // connection ends, but NeedMore while it stays open. HTTP/1.0 makes a connection reusable when
  // it says keep-alive, HTTP/1.1 unless it says close. In the chunked row, 3 bytes "[1," and 2
  // bytes "2]" join to "[1,2]".
  return {
      {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnull", false, AnswerState::Complete, 200, "null",
       true, false},
      {"an error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false, AnswerState::Complete,
       404, "no!", true, false},
      {"no body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, AnswerState::Complete, 200, "", true,
       false},
      {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n[1,\r\n2\r\n2]\r\n0\r\n\r\n", false,
       AnswerState::Complete, 200, "[1,2]", true, false},
      {"a body to the end of the connection", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it", true,
       AnswerState::Complete, 200, "all of it", false, false},
      {"interim answers first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       false, AnswerState::Complete, 200, "ok", true, false},
      {"a close asked for", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       false, AnswerState::Complete, 503, "", false, false},
      {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n7", false, AnswerState::Complete,
       200, "7", false, false},
      {"HTTP/1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\n7", false,
       AnswerState::Complete, 200, "7", true, false},
      {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n7HTTP/1.1 200", false,
       AnswerState::Complete, 200, "7", false, false},
      {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, AnswerState::Complete, 200, "abc",
       false, true},
      {"not yet complete", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, AnswerState::NeedMore, 200, "",
       false, false},
      {"gzip undone", answerWith("Content-Encoding: gzip\r\n", gzipped), false, AnswerState::Complete, 200,
       R"(["compressed",12345,"xxxxxxxxxx"])", true, false},
      {"deflate undone", answerWith("Content-Encoding: Deflate\r\n", zlibbed), false, AnswerState::Complete, 200,
       "[1,2,3]", true, false},
      {"another encoding kept as it came", answerWith("Content-Encoding: br\r\n", "raw"), false,
       AnswerState::Complete, 200, "raw", true, false},
      {"a body at the limit", answerWith("", std::string(kLimit, 'x')), false, AnswerState::Complete, 200,
       std::string(kLimit, 'x'), true, false},
  };
}

void expectCase(const Case& c, AnswerReader& reader, AnswerState state) {
  // A failed ASSERT leaves this helper and not the calling test, so the remaining cases still run.
  ASSERT_EQ(state, c.state);
  if (state == AnswerState::NeedMore) return;
  EXPECT_EQ(reader.status(), c.status);
  EXPECT_EQ(reader.connectionReusable(), c.reusable);
  EXPECT_EQ(reader.cutShort(), c.cutShort);
  EXPECT_EQ(reader.takeBody(), c.body);
}

TEST(AnswerReaderTest, ReadsEachFramingWhole) {
  for (const Case& c : framingCases()) {
    SCOPED_TRACE(c.name);
    AnswerReader reader(kLimit);
    AnswerState state = reader.feed(c.bytes);
    // The state from end() replaces the one from feed(): a body without a length is complete when
    // the connection closes and not before.
    if (c.thenEnds) state = reader.end();
    expectCase(c, reader, state);
  }
}

TEST(AnswerReaderTest, ReadsEachFramingByteByByte) {
  for (const Case& c : framingCases()) {
    // Bytes after a complete answer are not fed once it is complete.
    if (std::string(c.name) == "bytes after the answer") continue;
    SCOPED_TRACE(c.name);
    AnswerReader reader(kLimit);
    // The same cases again, cut at every byte, so that a header line, a chunk size or a gzip
    // stream is split wherever it can be. The outcome must match that of the single feed.
    AnswerState state = AnswerState::NeedMore;
    for (char byte : c.bytes) {
      state = reader.feed(std::string_view(&byte, 1));
      // Stops at the first final state. A row that relies on the end of the connection runs
      // through all its bytes and gets its state from end() below.
      if (state != AnswerState::NeedMore) break;
    }
    if (c.thenEnds) state = reader.end();
    expectCase(c, reader, state);
  }
}

TEST(AnswerReaderTest, WhatIsNoAnswerIsBroken) {
  struct Broken {
    const char* name;
    std::string bytes;
    // Whether anything came at all, which sets a connection closed without a word apart from one
    // that sent something unreadable.
    bool anyBytes;
  };
  const std::vector<Broken> cases = {
      {"nothing at all", "", false},
      {"no HTTP", "hello\r\n\r\n", true},
      {"an end within the header", "HTTP/1.1 200 OK\r\nContent-Le", true},
      {"a broken status line", "HTTP/1.1 abc OK\r\n\r\n", true},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerReader reader(kLimit);
    AnswerState state = reader.feed(c.bytes);
    // Bytes that stop within the header, or no bytes at all, are not yet wrong; the end of the
    // connection makes them so. A reader that is already Broken is not told of the end.
    if (state == AnswerState::NeedMore) state = reader.end();
    EXPECT_EQ(state, AnswerState::Broken);
    EXPECT_EQ(reader.anyBytes(), c.anyBytes);
    EXPECT_FALSE(reader.headerArrived());
    EXPECT_FALSE(reader.tooLarge());
    EXPECT_FALSE(reader.failure().empty());
  }
}

TEST(AnswerReaderTest, ABodyBeyondTheLimitIsRefusedHoweverItComes) {
  const std::string beyond(kLimit + 1, 'x');
  // The chunk size is hexadecimal, so 1000 announces the 4096 bytes that follow. One such chunk is
  // already far beyond the limit.
  const std::string flood = "1000\r\n" + std::string(4096, 'x') + "\r\n";
  struct Large {
    const char* name;
    std::string bytes;
  };
  // The limit has to hold for the announced length, for the sum of the chunks and for the inflated
  // size. The chunk size 41 is hexadecimal for the 65 bytes of `beyond`. In the gzip row the
  // compressed body is within 64 bytes, since 65 equal letters shrink well, so the excess shows
  // when it is inflated.
  const std::vector<Large> cases = {
      {"by its length", answerWith("", beyond)},
      {"by a length it announces", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n"},
      {"by a length it announces, the body's first bytes behind the header",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n" + std::string(100, 'x')},
      {"in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n" + beyond + "\r\n0\r\n\r\n"},
      {"as a flood of chunks that never ends",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + flood + flood + flood},
      {"once its gzip is undone", answerWith("Content-Encoding: gzip\r\n", compressed(beyond, true))},
  };
  for (const Large& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerReader reader(kLimit);
    // The refusal must come from feed() alone, without end(): the flood has no closing chunk, and
    // the second row announces a huge length without sending any of it.
    EXPECT_EQ(reader.feed(c.bytes), AnswerState::Broken);
    EXPECT_TRUE(reader.tooLarge());
    EXPECT_FALSE(reader.connectionReusable());
    // Nothing of an oversized body is handed out, not even the part that would fit.
    EXPECT_TRUE(reader.takeBody().empty());
  }
}

TEST(InflateBodyTest, GivesWhatCameBeforeABreakAndStopsAtTheLimit) {
  const std::string text = "[\"some text that compresses\",\"some text that compresses\"]";
  const std::string gzipped = compressed(text, true);
  // Both flags start at the opposite of what the first call should report, so the checks fail if
  // inflateBody leaves them unset.
  bool tooLarge = true, complete = false;
  EXPECT_EQ(inflateBody(gzipped, 1000, &tooLarge, &complete), text);
  EXPECT_FALSE(tooLarge);
  EXPECT_TRUE(complete);

  // Cut before its end: what can be undone is given, and said to be partial.
  const std::string part = inflateBody(gzipped.substr(0, gzipped.size() - 12), 1000, &tooLarge, &complete);
  // The 12 bytes removed are the 8 of the gzip trailer and the last 4 of the compressed data, so
  // the stream cannot reach its end.
  EXPECT_FALSE(complete);
  EXPECT_FALSE(tooLarge);
  // How much comes out depends on zlib, so the check is that `part` is a beginning of `text`,
  // whatever its length.
  EXPECT_EQ(text.compare(0, part.size(), part), 0) << part;

  EXPECT_EQ(inflateBody("not compressed", 1000, &tooLarge, &complete), "");
  EXPECT_FALSE(complete);

  // One byte under the full size. Unlike a stream that was cut, one that passes the limit gives no
  // partial text.
  EXPECT_EQ(inflateBody(gzipped, text.size() - 1, &tooLarge, &complete), "");
  EXPECT_TRUE(tooLarge);
}

}  // namespace
}  // namespace vorn
