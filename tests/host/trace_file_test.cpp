// The call trace is the user's alone: the host creates it 0600 and appends
// to a regular file of its own user, and refuses, with one line, a symbolic
// link, another user's file, a FIFO (without blocking on it) and a
// directory; refused, it serves calls as ever and writes them nowhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host_session.h"
#include "support/temp_tree.h"

namespace vorn::test {
namespace {

// A uid that no file of this test belongs to.
constexpr uid_t kOtherUid = 65534;

/// Starts a host whose trace is `path`, makes one call, and gives the lines
/// of its standard error that speak of the trace. Fails the test when the
/// host does not serve (a blocked open, a crash).
std::vector<std::string> traceLinesOfHostTracingTo(const std::string& path) {
  EXPECT_TRUE(waitForPort8000Free());
  HostChild host({"UIHOST_TRACE=" + path});
  if (!host.waitUntilListening()) {
    ADD_FAILURE() << "the host did not serve with its trace at " << path;
    return {};
  }
  objectOf(call(staticCall("widgets.NewQLabel2", {"typed secret", nullptr, 0})), "widgets.QLabel");
  std::vector<std::string> lines;
  host.settledErrorLineCount();
  for (const std::string& line : host.errorLines()) {
    if (line.find("trace") != std::string::npos) lines.push_back(line);
  }
  expectNoSanitizerReports(host);
  return lines;
}

std::string refusalLine(const std::string& path, const std::string& why) {
  return "uihost: cannot use trace file " + path + ": " + why + "; running without a trace";
}

TEST(TraceFileTest, IsCreatedForTheUserAloneAndAppendedTo) {
  TempTree tree;
  const std::string fresh = tree.path("fresh.jsonl");
  EXPECT_TRUE(traceLinesOfHostTracingTo(fresh).empty());
  struct stat status {};
  ASSERT_EQ(::lstat(fresh.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_NE(readFile(fresh).find("typed secret"), std::string::npos);

  // A file of the user's own is appended to, never cut.
  const std::string kept = tree.writeFile("kept.jsonl", "{\"earlier\":1}\n", 0600);
  EXPECT_TRUE(traceLinesOfHostTracingTo(kept).empty());
  const std::string content = readFile(kept);
  EXPECT_EQ(content.rfind("{\"earlier\":1}\n", 0), 0u) << content;
  EXPECT_NE(content.find("typed secret"), std::string::npos);
}

TEST(TraceFileTest, APathThatIsNotTheUsersOwnRegularFileIsRefusedWithOneLine) {
  struct Case {
    const char* name;
    // Makes the path under `tree`; gives false when it cannot.
    std::function<bool(const TempTree& tree, const std::string& path)> plant;
    const char* why;
    // The file whose content must stay as planted ("" for none).
    const char* untouched;
  };
  const std::vector<Case> cases = {
      {"a symbolic link to the user's own file",
       [](const TempTree& tree, const std::string& path) {
         tree.writeFile("target", "target\n", 0600);
         return ::symlink(tree.path("target").c_str(), path.c_str()) == 0;
       },
       "it is a symbolic link", "target"},
      {"a dangling symbolic link",
       [](const TempTree& tree, const std::string& path) {
         return ::symlink(tree.path("nowhere").c_str(), path.c_str()) == 0;
       },
       "it is a symbolic link", ""},
      {"a FIFO without a reader",
       [](const TempTree&, const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
       "it is not a regular file", ""},
      {"a directory",
       [](const TempTree&, const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; },
       "it is not a regular file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    const std::string path = tree.path("trace.jsonl");
    ASSERT_TRUE(c.plant(tree, path)) << std::strerror(errno);
    EXPECT_EQ(traceLinesOfHostTracingTo(path), std::vector<std::string>{refusalLine(path, c.why)});
    if (*c.untouched != '\0') {
      EXPECT_EQ(readFile(tree.path(c.untouched)), "target\n");
    }
    struct stat status {};
    EXPECT_EQ(::lstat(tree.path("nowhere").c_str(), &status), -1) << "a link's target was created";
  }
}

TEST(TraceFileTest, AFifoWithAReaderGetsNothing) {
  TempTree tree;
  const std::string path = tree.path("trace.jsonl");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(traceLinesOfHostTracingTo(path),
            std::vector<std::string>{refusalLine(path, "it is not a regular file")});
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "the host wrote into the FIFO";
  ::close(reader);
}

TEST(TraceFileTest, AnotherUsersFileIsRefusedAndLeftAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  TempTree tree;
  const std::string path = tree.writeFile("trace.jsonl", "theirs\n", 0666);
  ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherUid), 0) << std::strerror(errno);
  EXPECT_EQ(traceLinesOfHostTracingTo(path),
            std::vector<std::string>{refusalLine(path, "it belongs to another user (uid 65534)")});
  EXPECT_EQ(readFile(path), "theirs\n");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kOtherUid);
  EXPECT_EQ(status.st_mode & 07777, 0666u) << "the mode was changed";
}

}  // namespace
}  // namespace vorn::test
