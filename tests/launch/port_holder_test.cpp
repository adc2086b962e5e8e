// Who holds a port: the listeners found by both ways of asking, the /proc
// tables read right, and the live answer for sockets of this test process
// and of a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "launch/listening_sockets.h"
#include "launch/port_holder.h"
#include "launch/process_tree.h"
#include "support/child_process.h"
#include "support/loopback.h"

namespace vorn {
namespace {

// Checks how the listeners on a port are found and how their holder is told apart. The parsers are
// first given fixed text in the layout of the /proc files, so their answers depend on nothing
// running. The live tests then open real sockets and start children, and compare the answers with
// inodes and process ids the test already knows. Their ports come from the shared test helper,
// whose promise that no other process gets the same port is itself tested here.
const char* const kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Builds one table row. The header names twelve columns, but a row has ten fields, because the two
// queues and the timer pair are each joined by a colon; the inode is therefore the tenth field.
std::string tcpLine(const std::string& local, const std::string& state, int inode) {
  return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  1000 0 " +
         std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

TEST(LoopbackListeners, OnlyListeningSocketsThatTakeLoopbackConnectionsCount) {
  const std::string v4 = std::string(kTcpHeader) +
                         tcpLine("0100007F:1F40", "0A", 11) +   // 127.0.0.1:8000, listening
                         tcpLine("00000000:1F40", "0A", 12) +   // any address
                         tcpLine("0100007F:1F41", "0A", 13) +   // another port
                         tcpLine("0200007F:1F40", "0A", 14) +   // 127.0.0.2
                         tcpLine("0100007F:1F40", "01", 15) +   // established, not listening
                         tcpLine("0100007f:1f40", "0A", 16) +   // lower-case hex
                         "garbage line\n";
  // The inodes come back in table order. Rows 14 and 15 share the port but drop out, one for its
  // address and one for its state, and the garbage line is passed over without losing the rest.
  EXPECT_EQ(loopbackListenersIn(v4, 8000, false), (std::vector<ino_t>{11, 12, 16}));
  EXPECT_EQ(loopbackListenersIn(v4, 8001, false), (std::vector<ino_t>{13}));
  EXPECT_TRUE(loopbackListenersIn(v4, 9, false).empty());

  // An IPv6 address is four such words, each byte-swapped on its own. Row 23 is left out because a
  // socket bound to [::1] gets no connection made to 127.0.0.1.
  const std::string v6 = std::string(kTcpHeader) +
                         tcpLine("00000000000000000000000000000000:1F40", "0A", 21) +  // [::]
                         tcpLine("0000000000000000FFFF00000100007F:1F40", "0A", 22) +  // ::ffff:127.0.0.1
                         tcpLine("00000000000000000000000001000000:1F40", "0A", 23);   // [::1]
  EXPECT_EQ(loopbackListenersIn(v6, 8000, true), (std::vector<ino_t>{21, 22}));
}

TEST(ProcessTree, TheParentIsReadAfterTheLastParenthesisOfTheName) {
  EXPECT_EQ(parentInStatLine("42 (uihost) S 7 42 42 0 -1"), 7);
  // The name here is "a) b) (c". Stopping at the first closing parenthesis would misread what
  // follows as the state and parent.
  EXPECT_EQ(parentInStatLine("42 (a) b) (c) R 9 1 1"), 9);
  EXPECT_EQ(parentInStatLine("42 (name with spaces) S 12 0"), 12);
  EXPECT_FALSE(parentInStatLine("").has_value());
  // A line that ends after the state has no parent to give, so the result is empty rather than
  // zero.
  EXPECT_FALSE(parentInStatLine("42 (x) S").has_value());
}

// A socket of this process listening on [::]:`port`, or -1 without IPv6.
int listenOnIpv6Any(int port) {
  // The caller owns the descriptor and closes it. Close-on-exec keeps it out of programs that
  // children start, which would otherwise hold the port as well.
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(static_cast<std::uint16_t>(port));
  address.sin6_addr = in6addr_any;
  // A failed bind or listen also gives -1, after closing the socket, so callers can't tell it from
  // a system without IPv6.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A child with this process's standard streams.
test::ChildSetup inheritingStreams(std::string program, std::vector<std::string> arguments) {
  test::ChildSetup setup;
  setup.program = std::move(program);
  setup.arguments = std::move(arguments);
  setup.in = setup.out = setup.err = test::ChildStream::inherit();
  return setup;
}
test::ChildSetup sleeper(std::vector<std::string> seconds) { return inheritingStreams("/bin/sleep", std::move(seconds)); }
test::ChildSetup shellRunning(std::string script) { return inheritingStreams("/bin/sh", {"-c", std::move(script)}); }

// For a socket, st_ino is the same number that the /proc/net tables print in their inode column,
// which lets a descriptor be matched with a row.
ino_t inodeOf(int fd) {
  struct stat status {};
  fstat(fd, &status);
  return status.st_ino;
}

TEST(LoopbackListeners, TheKernelsDiagnosticsAndTheProcTablesAgree) {
  const int port = test::unusedLoopbackPort();
  // Reads both tables afresh on each call, so the same lambda serves before and after the listener
  // changes. IPv4 inodes come first, then IPv6.
  const auto tables = [port] {
    std::vector<ino_t> found;
    for (const bool ipv6 : {false, true}) {
      std::ifstream in(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
      std::stringstream text;
      text << in.rdbuf();
      const std::vector<ino_t> inodes = loopbackListenersIn(text.str(), static_cast<std::uint16_t>(port), ipv6);
      found.insert(found.end(), inodes.begin(), inodes.end());
    }
    return found;
  };
  EXPECT_TRUE(loopbackListeners(static_cast<std::uint16_t>(port)).empty());

  test::LoopbackListener v4(port, 1);
  ASSERT_TRUE(v4.listening());
  const std::vector<ino_t> expected{inodeOf(v4.fd())};
  const std::optional<std::vector<ino_t>> diag = loopbackListenersFromDiag(static_cast<std::uint16_t>(port));
  // An empty optional means the kernel could not be asked, which differs from an empty list,
  // meaning nobody listens.
  ASSERT_TRUE(diag.has_value()) << "this kernel answers no socket diagnostics";
  EXPECT_EQ(*diag, expected);
  EXPECT_EQ(tables(), expected);
  EXPECT_EQ(loopbackListeners(static_cast<std::uint16_t>(port)), expected);
  // The IPv4 listener must go first: a [::] socket that also takes IPv4 would conflict with it on
  // the same port.
  v4.close();

  // [::] takes 127.0.0.1 too, unless the socket is IPv6-only.
  const int any6 = listenOnIpv6Any(port);
  if (any6 < 0) GTEST_SKIP() << "no IPv6 here";
  const std::optional<std::vector<ino_t>> diag6 = loopbackListenersFromDiag(static_cast<std::uint16_t>(port));
  EXPECT_EQ(diag6, std::optional<std::vector<ino_t>>(std::vector<ino_t>{inodeOf(any6)}));
  EXPECT_EQ(tables(), std::vector<ino_t>{inodeOf(any6)});
  ::close(any6);
}

// The tests' own ports: taken by no other test process while this one lives,
// and never by the kernel for a port-0 bind or an outgoing connection.
TEST(ReservedLoopbackPorts, NoOtherProcessAndNoEphemeralBindGetsThem) {
  int low = 0;
  int high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  // This also catches a failed read, which leaves both bounds at 0.
  ASSERT_GT(high, low);
  std::vector<int> ours;
  for (int i = 0; i < 5; ++i) ours.push_back(test::unusedLoopbackPort());
  for (const int port : ours) {
    EXPECT_TRUE(port < low || port > high) << port << " lies in the ephemeral range";
    EXPECT_NE(port, 8000);
    // A count of 1 is the port finding itself; 2 would be a duplicate.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), port), 1) << port << " was handed out twice";
    EXPECT_FALSE(test::loopbackAccepts(port));
  }

  // A child asks for as many ports as it can get in a moment; none is ours.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The fork comes after the parent has taken its ports, so the child asks while they are still
  // held and starts with a copy of the helper's state.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    for (int i = 0; i < 200; ++i) {
      const int port = test::unusedLoopbackPort();
      // An int is far below PIPE_BUF, so each write goes in whole and the parent can read the
      // ports back one by one.
      if (::write(pipeFds[1], &port, sizeof port) != sizeof port) break;
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // With the parent's write end closed, the read loop ends once the child exits; an open copy here
  // would leave it waiting forever.
  std::vector<int> theirs;
  int port = 0;
  while (::read(pipeFds[0], &port, sizeof port) == sizeof port) theirs.push_back(port);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Without this count, a child that stopped early would let the loop below pass with little or
  // nothing compared.
  EXPECT_EQ(theirs.size(), 200u);
  for (const int taken : theirs) {
    EXPECT_EQ(std::count(ours.begin(), ours.end(), taken), 0) << taken << " went to two processes";
  }
}

TEST(PortHolder, TellsOursFromAnotherProcessAndNobody) {
  const int port = test::unusedLoopbackPort();
  EXPECT_EQ(findPortHolder(static_cast<std::uint16_t>(port), getpid()).kind, PortHolder::Kind::Nobody);

  test::LoopbackListener listener(port, 1);
  ASSERT_TRUE(listener.listening());
  // This process, and its parent (whose descendant it is), hold it.
  EXPECT_EQ(findPortHolder(static_cast<std::uint16_t>(port), getpid()).kind, PortHolder::Kind::Ours);
  // The second argument is the root of the process tree that counts as ours, so a holder further
  // down that tree is still Ours.
  EXPECT_EQ(findPortHolder(static_cast<std::uint16_t>(port), getppid()).kind, PortHolder::Kind::Ours);

  // For a child of this process, this process is another one.
  test::ChildProcess child(sleeper({"20"}));
  ASSERT_TRUE(child.started());
  // The answer is taken while both the child and the listener are alive; the checks can wait until
  // after the clean-up.
  const PortHolder other = findPortHolder(static_cast<std::uint16_t>(port), child.pid());
  child.kill();
  listener.close();

  EXPECT_EQ(other.kind, PortHolder::Kind::Other);
  EXPECT_EQ(other.pid, getpid());
  EXPECT_EQ(other.name, processName(getpid()));
  EXPECT_FALSE(other.name.empty());
}

TEST(ProcessTree, DescendantsAreFoundThroughTheirParents) {
  // The background sleep and the wait keep the shell alive as a parent. Given a lone command, some
  // shells replace themselves with it, and there would be no descendant to find.
  test::ChildProcess child(shellRunning("sleep 20 & wait"));
  ASSERT_TRUE(child.started());
  std::vector<pid_t> tree;
  // The shell may not have started its sleep yet, so this polls up to 200 times, 10 ms apart, for
  // about two seconds.
  for (int attempt = 0; attempt < 200 && tree.size() < 2; ++attempt) {
    tree = processAndDescendants(child.pid());
    usleep(10000);
  }
  // Killing the shell alone would leave the sleep running as an orphan.
  for (pid_t pid : tree) kill(pid, SIGKILL);
  child.kill();

  // This has to stop the test on failure, since tree[1] is read below. The root comes first in the
  // list.
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0], child.pid());
  EXPECT_NE(tree[1], child.pid());
}

}  // namespace
}  // namespace vorn
