// The line splitter on its own: line ends, limits and chunk boundaries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/line_reader.h"

namespace vorn {
namespace {

// What came out of one input: the lines delivered, and whether the splitter refused a line as too
// long, in which case `lines` holds those before it.
struct Split {
  std::vector<std::string> lines;
  bool tooLong = false;
};

// Feeds `bytes` in pieces of `piece` bytes (0: all at once), then ends.
Split splitInPieces(const std::string& bytes, std::size_t piece) {
  Split result;
  LineSplitter splitter;
  // Copies each view into a string of its own, so the result doesn't depend on how long the viewed
  // bytes live.
  const LineSink sink = [&](std::string_view line) { result.lines.emplace_back(line); };
  // One more than the size makes a single round cover everything and keeps the step above zero.
  // Without input the loop is skipped and only finish() runs.
  const std::size_t step = piece == 0 ? bytes.size() + 1 : piece;
  for (std::size_t at = 0; at < bytes.size() && !result.tooLong; at += step) {
    result.tooLong =
        splitter.feed(std::string_view(bytes).substr(at, step), sink) .code() == Status::Code::TooLarge;
  }
  if (!result.tooLong) result.tooLong = splitter.finish(sink) .code() == Status::Code::TooLarge;
  return result;
}

TEST(LineSplitterTest, SplitsAlikeWhateverTheChunks) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Just one carriage return directly before the line end is dropped: "a\r\r\n" gives "a\r" and
  // "a\rb" stays whole. The end of the input counts as a line end too, hence "last" from "last\r".
  // The text with the NUL needs its length, 11, or the string would stop at the NUL.
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\n", {"a\r"}},
      {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}},
      {"\r\n", {""}},
      {"last\r", {"last"}},
      {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
  };
  for (const Case& c : cases) {
    // Small pieces separate a carriage return from its line feed: in twos, "a\r\nb\r\n" arrives as
    // "a\r", "\nb", "\r\n".
    for (std::size_t piece : {0u, 1u, 2u, 3u}) {
      const Split split = splitInPieces(c.bytes, piece);
      EXPECT_FALSE(split.tooLong);
      EXPECT_EQ(split.lines, c.lines) << "input " << ::testing::PrintToString(c.bytes)
                                      << " in pieces of " << piece;
    }
  }
}

TEST(LineSplitterTest, AllowsLinesOf65535BytesBeforeTheLineFeed) {
  const std::string longest(kMaxLineBytes - 1, 'x');
  // With 65535 the first piece ends exactly before the line feed.
  for (std::size_t piece : {0u, 1000u, 65535u}) {
    Split split = splitInPieces(longest + "\nnext\n", piece);
    EXPECT_FALSE(split.tooLong);
    ASSERT_EQ(split.lines.size(), 2u);
    EXPECT_EQ(split.lines[0], longest);
    EXPECT_EQ(split.lines[1], "next");

    split = splitInPieces(longest, piece);  // as a last line without line feed
    EXPECT_FALSE(split.tooLong);
    ASSERT_EQ(split.lines.size(), 1u);
    EXPECT_EQ(split.lines[0].size(), longest.size());
  }
  // The carriage return counts among the bytes before the line feed.
  std::string lineWithCr(kMaxLineBytes - 2, 'x');
  // 65534 letters and the carriage return make 65535 bytes, just within the limit; the delivered
  // line is the 65534 letters.
  lineWithCr += "\r\n";
  const Split withCr = splitInPieces(lineWithCr, 0);
  EXPECT_FALSE(withCr.tooLong);
  ASSERT_EQ(withCr.lines.size(), 1u);
  EXPECT_EQ(withCr.lines[0].size(), kMaxLineBytes - 2);
}

TEST(LineSplitterTest, ALongerLineIsAnErrorAfterTheLinesBeforeIt) {
  const std::string tooLong(kMaxLineBytes, 'x');
  // The third input has 65535 letters and a carriage return, 65536 bytes before the line feed, so
  // it is refused although the line without the return would fit.
  for (const std::string& bytes : {"first\n" + tooLong + "\nafter\n", "first\n" + tooLong,
                                   "first\n" + std::string(kMaxLineBytes - 1, 'x') + "\r\n"}) {
    for (std::size_t piece : {0u, 4096u, 1u << 16}) {
      const Split split = splitInPieces(bytes, piece);
      EXPECT_TRUE(split.tooLong);
      EXPECT_EQ(split.lines, std::vector<std::string>{"first"});
    }
  }
}

TEST(LineSplitterTest, DeliversNothingOnceALineWasTooLong) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  const LineSink sink = [&](std::string_view line) { lines.emplace_back(line); };
  // The error comes as soon as 65536 bytes are in without a line feed.
  EXPECT_EQ(splitter.feed(std::string(kMaxLineBytes, 'x'), sink).code(), Status::Code::TooLarge);
  // The refusal is lasting: "more" is a complete short line, yet it isn't delivered.
  EXPECT_EQ(splitter.feed("\nmore\n", sink).code(), Status::Code::TooLarge);
  EXPECT_EQ(splitter.finish(sink).code(), Status::Code::TooLarge);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace vorn
