// A stand-in host that served on port 8000 and ended must leave the port to
// the next host at once. Listeners with SO_REUSEPORT (cpp-httplib's default
// socket options) leave connections in TIME_WAIT that keep a SO_REUSEADDR
// listener such as uihost off the port for a minute, which made the next
// port-8000 test fail depending on the order the tests ran in.
#include <gtest/gtest.h>

#include <string>

#include "fault_sandbox.h"
#include "transport/post_to_host.h"
#include "support/fake_host.h"
#include "support/loopback.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// Binds and listens on 127.0.0.1:8000 with SO_REUSEADDR only, as uihost
// does; true when that worked.
bool nextHostCanListen() { return loopbackPortBindable(8000); }

TEST(PortHandover, TheInProcessFakeHostLeavesPort8000FreeWhenItStops) {
  {
    FakeHost host(8000);
    host.pointClientHere();
    host.queueAnswers({"1", "2"});
    EXPECT_EQ(postToHost("syncCallIntoLocal", "a"), "1");
    EXPECT_EQ(postToHost("syncCallIntoLocal", "b"), "2");
  }
  EXPECT_TRUE(nextHostCanListen());
}

TEST(PortHandover, TheFaultHostLeavesPort8000FreeWhenItDies) {
  FaultSandbox sandbox;
  sandbox.useFaultHost({"kill_at=Exec#1", "after_show=open"});
  const FaultRun run = sandbox.run(30s);
  ASSERT_TRUE(run.ended);
  ASSERT_GT(run.requests.size(), 20u) << "the host served before it died";
  EXPECT_TRUE(nextHostCanListen());
}

}  // namespace
}  // namespace vorn::test
