// Reading one HTTP/1.1 answer from the bytes a connection delivers, with
// Boost.Beast's parser, and undoing its gzip or deflate encoding.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

/// Where an answer stands after the bytes given so far.
enum class AnswerState {
  NeedMore,  ///< the answer is not complete yet
  Complete,  ///< a final answer has arrived (see cutShort())
  Broken,    ///< no answer can come of these bytes (see tooLarge() and failure())
};

/// One answer's reader; feed it what the connection delivers, in order.
/// Interim answers (1xx, save 101) are skipped. A body beyond
/// `maxBodyBytes` (after undoing gzip) makes the answer Broken and
/// tooLarge(). One thread.
class AnswerReader {
 public:
  explicit AnswerReader(std::size_t maxBodyBytes);
  ~AnswerReader();
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  /// Takes the next bytes of the connection.
  AnswerState feed(std::string_view bytes);
  /// The connection has ended. An answer whose header has arrived is then
  /// Complete, with the body read so far (cutShort() when it ended early).
  AnswerState end();

  /// True once any byte has been given.
  bool anyBytes() const { return anyBytes_; }
  /// True once a final answer's status line and header have arrived.
  bool headerArrived() const;
  /// The final answer's status; 0 before its header has arrived.
  long status() const;
  /// True when a Complete answer lets its connection carry the next
  /// exchange: it asked for no close, ended where it said, and nothing
  /// came after it.
  bool connectionReusable() const;
  /// True when the connection ended before the body did.
  bool cutShort() const { return cutShort_; }
  /// True when Broken by a body beyond the limit.
  bool tooLarge() const { return tooLarge_; }
  /// Why the answer is Broken (the parser's or the decoder's words).
  const std::string& failure() const { return failure_; }

  /// The body of a Complete answer, its encoding undone; of one Broken
  /// within its body, what had arrived of it, as it came; nothing when
  /// tooLarge(). Leaves the reader's copy empty.
  std::string takeBody();

 private:
  AnswerState parse();
  AnswerState complete();

  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::size_t maxBodyBytes_;
  std::string pending_;  ///< bytes the parser has not taken yet
  std::string body_;     ///< the decoded body, once complete
  bool anyBytes_ = false;
  bool done_ = false;
  bool cutShort_ = false;
  bool tooLarge_ = false;
  std::string failure_;
};

/// Undoes a gzip or zlib ("deflate") encoding; gives at most `maxBytes`
/// bytes. `*tooLarge` is set when there would be more; `*complete` is false
/// when the data ended early or broke (what came before is still given).
std::string inflateBody(std::string_view encoded, std::size_t maxBytes, bool* tooLarge, bool* complete);

}  // namespace vorn
