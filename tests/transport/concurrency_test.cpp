// Many threads calling at once share the one client: every call gets its own
// answer, and the connections are kept open and reused.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "support/fake_host.h"

namespace vorn {
namespace {

using test::FakeAnswer;
using test::FakeHost;
using test::RecordedRequest;

TEST(CallHostConcurrencyTest, ManyThreadsCallAtOnceOverFewKeptAliveConnections) {
  constexpr int kThreads = 16;
  constexpr int kCallsPerThread = 50;
  FakeHost host;
  host.pointClientHere();
  // The host echoes each message, so every caller can check its own answer.
  host.setResponder([](const RecordedRequest& r) { return FakeAnswer{r.body}; });

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        const double id = t * 1000 + i;
        const Value answer = callHost(Array{"", std::int64_t(id), "widgets.QLabel", "Echo"});
        const Array expected{"", id, "widgets.QLabel", "Echo"};
        if (answer != Value(expected)) mismatches.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(host.requests().size(), static_cast<std::size_t>(kThreads * kCallsPerThread));
  // At most one connection per thread calling at the same time, never one per call.
  EXPECT_GE(host.connectionCount(), 1u);
  EXPECT_LE(host.connectionCount(), static_cast<std::size_t>(kThreads));
}

TEST(CallHostConcurrencyTest, AConnectionOpenedOnOneThreadServesTheNext) {
  FakeHost host;
  host.pointClientHere();
  host.setResponder([](const RecordedRequest&) { return FakeAnswer{"1"}; });
  for (int i = 0; i < 5; ++i) {
    std::thread([] { EXPECT_EQ(callHost(Array{"", "", "op", ""}), Value(1.0)); }).join();
  }
  EXPECT_EQ(host.connectionCount(), 1u);
}

}  // namespace
}  // namespace vorn
