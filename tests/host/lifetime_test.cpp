// When the host ends: with status 0 once its last window has closed, even
// with calls still waiting; once its program is gone (the reader of its
// standard error closed the pipe); with a clear message and a failure status
// when its port is taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "host_session.h"

namespace vorn::test {
namespace {

TEST(HostLifetimeTest, ClosingTheLastWindowEndsTheHostWithStatusZeroWhileCallsWait) {
  ASSERT_TRUE(waitForPort8000Free());
  HostChild host;
  ASSERT_TRUE(host.waitUntilListening());
  const std::string W = "widgets.QMainWindow", D = "widgets.QDialog", B = "widgets.QPushButton";
  const auto window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), W);
  ASSERT_EQ(call(methodCall(window, W, "Show")), nullptr);
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(window, W), 0})), D);
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton2", {"b", reference(window, W)})), B);
  ASSERT_EQ(call(methodCall(button, B, "ConnectClicked", {"___REMOTE_CALLBACK___"})), nullptr);

  auto exec = std::async(std::launch::async, [&] { return call(methodCall(dialog, D, "Exec")); });
  ASSERT_EQ(exec.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  const json blocked = call(methodCall(button, B, "Click"));  // now waits for a return
  ASSERT_TRUE(blocked.is_array() && blocked.size() == 2 && blocked[0] == "___block") << blocked.dump();

  call(methodCall(window, W, "Close"));
  EXPECT_EQ(host.waitForExit(std::chrono::seconds(10)), 0);
  exec.wait_for(std::chrono::seconds(10));
  expectNoSanitizerReports(host);
}

TEST(HostLifetimeTest, TheHostEndsWhenTheReaderOfItsStandardErrorCloses) {
  ASSERT_TRUE(waitForPort8000Free());
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  ChildSetup setup;
  setup.program = builtProgramDir() + "/uihost";
  setup.environment = hostEnvironment({}, true);
  setup.err = ChildStream::descriptor(pipeFds[1]);
  ChildProcess child(setup);  // killed and reaped at the end if it still runs
  ::close(pipeFds[1]);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(waitUntilPort8000Accepts(std::chrono::seconds(20))) << "uihost did not start listening";
  // A shown window with a dialog waiting in Exec: the host still ends.
  const std::string W = "widgets.QMainWindow", D = "widgets.QDialog";
  const auto window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), W);
  ASSERT_EQ(call(methodCall(window, W, "Show")), nullptr);
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(window, W), 0})), D);
  auto exec = std::async(std::launch::async, [&] { return call(methodCall(dialog, D, "Exec")); });
  ASSERT_EQ(exec.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

  ::close(pipeFds[0]);
  const std::optional<ChildEnd> end = child.waitForEnd(std::chrono::seconds(5));
  ASSERT_TRUE(end.has_value()) << "the host must end within 5 s";
  EXPECT_EQ(end->exitStatus(), 0);
  exec.wait_for(std::chrono::seconds(10));
}

TEST(HostLifetimeTest, ATakenPortEndsTheHostWithAClearMessage) {
  ASSERT_TRUE(waitForPort8000Free());
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  int yes = 1;  // as the host does: only a listening socket makes the port taken
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8000);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "port 8000 busy";
  ASSERT_EQ(::listen(sock, 4), 0);

  HostChild host;
  const auto status = host.waitForExit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the host must end";
  EXPECT_NE(*status, 0);
  auto line = host.waitForErrorLine(0, [](const std::string& l) { return l.find("cannot listen") != std::string::npos; });
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->rfind("uihost: cannot listen on 127.0.0.1:8000: ", 0), 0u) << *line;
  EXPECT_GT(line->size(), std::string("uihost: cannot listen on 127.0.0.1:8000: ").size()) << "with a reason";
  ::close(sock);
  expectNoSanitizerReports(host);
}

}  // namespace
}  // namespace vorn::test
