// The launch token: its form, and the Authorization header that every
// request then carries, from any thread, on kept-alive connections too.
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/host_token.h"
#include "transport/post_to_host.h"
#include "support/fake_host.h"

namespace vorn {
namespace {

using test::FakeHost;
using test::RecordedRequest;

// Gives "(none)" for a missing header, so a request without one compares as a plain string and no
// null pointer is read.
std::string authorizationOf(const RecordedRequest& request) {
  const std::string* header = request.header("Authorization");
  return header != nullptr ? *header : "(none)";
}

TEST(HostToken, IsSixtyFourLowercaseHexDigitsFreshEachTime) {
  // A set drops duplicates, so it reaches eight entries only if the eight tokens differ from each
  // other.
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const std::optional<std::string> token = makeHostToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 8u);
}

class HostTokenHeader : public ::testing::Test {
 protected:
  void SetUp() override { host_.pointClientHere(); }
  // The token set on the test's thread also applies to requests from other threads and outlives
  // the fixture, so it is cleared here; otherwise the next test's requests would carry it.
  void TearDown() override { setHostToken({}); }
  FakeHost host_;
};

// An empty token drops the header again, so the four posts give none, first, second and none. One
// connection for all four shows that the header belongs to the request, not to the connection.
TEST_F(HostTokenHeader, FollowsTheTokenSetOnTheSameKeptAliveConnection) {
  postToHost("syncCallIntoLocal", "1");
  setHostToken("first");
  postToHost("syncCallIntoRemoteResponse", "");
  setHostToken("second");
  postToHost("asyncCallIntoRemoteResponse", "");
  setHostToken({});
  postToHost("syncCallIntoLocal", "2");

  const std::vector<RecordedRequest> requests = host_.requests();
  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::string> seen;
  for (const RecordedRequest& r : requests) seen.push_back(authorizationOf(r));
  EXPECT_EQ(seen, (std::vector<std::string>{"(none)", "Bearer first", "Bearer second", "(none)"}));
  EXPECT_EQ(host_.connectionCount(), 1u) << "the header changed without a new connection";
  for (const RecordedRequest& r : requests) EXPECT_EQ(*r.header("Content-Type"), "text");
}

TEST_F(HostTokenHeader, EveryThreadsRequestsCarryIt) {
  // Set before the threads start, so each of the 8 * 20 = 160 posts must carry it.
  setHostToken(std::string(64, 'c'));
  constexpr int kThreads = 8;
  constexpr int kPostsPerThread = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kPostsPerThread; ++i) postToHost("syncCallIntoLocal", "[]");
    });
  }
  // Joined before the requests are read, so the count below is final.
  for (std::thread& thread : threads) thread.join();

  const std::vector<RecordedRequest> requests = host_.requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kThreads * kPostsPerThread));
  for (const RecordedRequest& r : requests) EXPECT_EQ(authorizationOf(r), "Bearer " + std::string(64, 'c'));
}

}  // namespace
}  // namespace vorn
