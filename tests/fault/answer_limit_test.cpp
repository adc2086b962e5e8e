// The client takes answers up to kMaxAnswerBytes and refuses larger ones as
// a failed exchange, without holding them.
#include <gtest/gtest.h>

#include <string>

#include "transport/http_client.h"
#include "transport/post_to_host.h"
#include "support/console_capture.h"
#include "support/fake_host.h"

namespace vorn::test {
namespace {

// Three answers are queued and fetched one after another: one of exactly kMaxAnswerBytes, one a
// single byte longer, and a short one. The first comes back whole, the second as an empty string
// with one console line that names the request, and the third shows that a refusal does not
// disturb the next exchange.
TEST(AnswerLimit, AnAnswerAtTheLimitIsTakenAndOneBeyondItIsRefusedAsAFailedExchange) {
  FakeHost host;
  host.pointClientHere();
  FakeAnswer atLimit(std::string(kMaxAnswerBytes, '7'));
  atLimit.contentType = "application/octet-stream";
  FakeAnswer beyond(std::string(kMaxAnswerBytes + 1, '7'));
  beyond.contentType = "application/octet-stream";
  host.queueAnswer(atLimit);
  host.queueAnswer(beyond);
  host.queueAnswer(FakeAnswer("5"));
  ConsoleCapture console;

  EXPECT_EQ(postToHost("syncCallIntoLocal", "first").size(), kMaxAnswerBytes);
  EXPECT_EQ(postToHost("syncCallIntoLocal", "second"), "");
  EXPECT_EQ(postToHost("syncCallIntoLocal", "third"), "5") << "the next exchange is unharmed";

  // Only the refused exchange prints anything.
  ASSERT_EQ(console.out().size(), 1u);
  EXPECT_EQ(console.out()[0], "httpRequest error: second -> the answer is larger than 16777216 bytes");
}

}  // namespace
}  // namespace vorn::test
