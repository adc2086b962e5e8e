// Lexical joining and cleaning of paths.
#include <gtest/gtest.h>

#include <string>

#include "launch/path_clean.h"

namespace vorn {
namespace {

// Two inputs and the cleaned result expected from joining them.
struct JoinCase {
  std::string a, b, joined;
};

// Shows both inputs and the result in quotes, so that empty strings and trailing slashes stay
// visible in the test listing.
void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << '"' << c.a << "\" + \"" << c.b << "\" -> \"" << c.joined << '"';
}

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsAndCleans) {
  EXPECT_EQ(joinPath(GetParam().a, GetParam().b), GetParam().joined)
      << "joinPath(\"" << GetParam().a << "\", \"" << GetParam().b << "\")";
}

// A leading slash in the second part does not start afresh: "/srv/x" and "/abs" give "/srv/x/abs".
// Above the root ".." is dropped, but a relative path keeps what it cannot resolve: "a/b" with
// "../../.." uses up both names and leaves "..". A path that cancels out, "a" with "..", becomes
// "."; only two empty parts give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinPathTest,
    ::testing::Values(JoinCase{"/opt/app", "uihost", "/opt/app/uihost"},
                      JoinCase{"/opt/app/", "uihost", "/opt/app/uihost"},
                      JoinCase{"/opt//app///", "uihost/", "/opt/app/uihost"},
                      JoinCase{"/opt/./app", "./uihost", "/opt/app/uihost"},
                      JoinCase{"/opt/app/bin/..", "uihost", "/opt/app/uihost"},
                      JoinCase{"/opt/app", "../uihost", "/opt/uihost"},
                      JoinCase{"/", "uihost", "/uihost"},
                      JoinCase{"/", "../../uihost", "/uihost"},
                      JoinCase{"/..", "", "/"},
                      JoinCase{"", "uihost", "uihost"},
                      JoinCase{"uihost", "", "uihost"},
                      JoinCase{"", "", ""},
                      JoinCase{".", "uihost", "uihost"},
                      JoinCase{"a/b", "../../..", ".."},
                      JoinCase{"../a", "../b", "../b"},
                      JoinCase{"a", "..", "."},
                      JoinCase{"/srv/x", "uihost/lib/", "/srv/x/uihost/lib"},
                      JoinCase{"/srv/x", "/abs", "/srv/x/abs"},
                      JoinCase{"/", "/abs", "/abs"},
                      JoinCase{"//srv//", "x", "/srv/x"}));

// A trailing slash counts as the last one, so "/opt/app/" gives "/opt/app" and not "/opt". The
// result is cleaned as well, and is never empty: without a slash it is ".".
TEST(DirectoryPart, TakesEverythingBeforeTheLastSlash) {
  EXPECT_EQ(directoryPart("/opt/app/uihost"), "/opt/app");
  EXPECT_EQ(directoryPart("/opt/app/"), "/opt/app");
  EXPECT_EQ(directoryPart("/uihost"), "/");
  EXPECT_EQ(directoryPart("uihost"), ".");
  EXPECT_EQ(directoryPart("./app"), ".");
  EXPECT_EQ(directoryPart("../prog/app"), "../prog");
  EXPECT_EQ(directoryPart(""), ".");
}

}  // namespace
}  // namespace vorn
