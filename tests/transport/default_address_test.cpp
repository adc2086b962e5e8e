// Without a test address the client talks to the host's fixed address.
#include <gtest/gtest.h>

#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "support/fake_host.h"

namespace vorn {
namespace {

TEST(DefaultAddressTest, CallsGoToPort8000OfTheLoopbackAddress) {
  test::FakeHost host(8000);  // the client is never pointed at it
  host.queueAnswer(test::FakeAnswer{"42"});
  EXPECT_EQ(callHost(Array{"", "", "core.QCoreApplication_Instance", ""}), Value(42.0));
  const auto requests = host.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/syncCallIntoLocal");
  ASSERT_NE(requests[0].header("Host"), nullptr);
  EXPECT_EQ(*requests[0].header("Host"), "127.0.0.1:8000");
}

}  // namespace
}  // namespace vorn
