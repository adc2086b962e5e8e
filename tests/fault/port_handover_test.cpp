// A stand-in host that served on port 8000 and ended must leave the port to
// the next host at once. Listeners with SO_REUSEPORT (cpp-httplib's default
// socket options) leave connections in TIME_WAIT that keep a SO_REUSEADDR
// listener such as uihost off the port for a minute, which made the next
// port-8000 test fail depending on the order the tests ran in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fault_sandbox.h"
#include "transport/post_to_host.h"
#include "support/fake_host.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// Binds and listens on 127.0.0.1:8000 with SO_REUSEADDR only, as uihost
// does; true when that worked.
bool nextHostCanListen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8000);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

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
