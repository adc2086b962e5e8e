// Locating the host: search order, special temporary prefixes, the directory
// rule and the printed lines, over real temporary trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/console_capture.h"
#include "launch/host_location.h"
#include "support/temp_tree.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// What a case puts on disk, relative to the tree's root ("$T").
enum class Kind { File, Directory, DanglingLink };
struct Item {
  std::string path;
  Kind kind;
};

// One row of the table below. The test builds the tree, expands the placeholders, calls locateHost
// once, then compares the printed lines and all three fields of the answer.
struct LocationCase {
  std::string name;
  std::vector<Item> tree;
  // An empty text stands for a working directory that could not be found out; the first candidate
  // is then the bare name "uihost".
  std::string workingDirectory;            // "$T" and "$B" are replaced
  std::optional<std::string> argument0;
  // No value means the variable is unset, while "" means set but empty. Both have a case, and both
  // are expected to lead to /tmp.
  std::optional<std::string> tmpdir;
  std::vector<std::string> candidates;     // the "looking for" lines, in order
  // Not always one of the candidates: a directory found under the name gives the path inside it,
  // and the temporary prefixes can move the answer elsewhere after the search.
  std::string located;
  std::string searchDirectory;
  bool exists;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LocationCase. A failure then shows the case's name instead of a dump of its bytes.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

// A real directory under the temporary build prefix, holding a uihost that
// must never be taken.
class TemporaryBuildDirectory {
 public:
  // The "uihost" made here is a directory, not a file. That is why the case working in "$B"
  // expects "$B/uihost/uihost" with exists true, while a program in "$B" still gets the working
  // directory's path.
  TemporaryBuildDirectory() : tree_(std::string(kTemporaryBuildPrefix)) { tree_.makeDirectory("uihost"); }
  const std::string& path() const { return tree_.root(); }

 private:
  TempTree tree_;
};

// Replaces each "$T" and then each "$B". The search resumes behind the inserted value, so a value
// that contained its own key could not loop forever. With root "/tmp/t1", "$T/prog/app" becomes
// "/tmp/t1/prog/app"; text without a key, such as "/opt/app/app", comes back unchanged.
std::string expand(std::string text, const std::string& root, const std::string& build) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"$T", root}, {"$B", build}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

class LocateHostTest : public ::testing::TestWithParam<LocationCase> {
 protected:
  void SetUp() override {
    // Relative candidates are tested against the process's directory.
    previous_ = fs::current_path();
    // With an unknown working directory the candidate is a relative "uihost", which the system
    // resolves against the process's directory. An empty directory made for the purpose keeps a
    // host lying where the tests were started from changing the result.
    fs::create_directory(tree_.path("elsewhere"));
    fs::current_path(tree_.path("elsewhere"));
  }
  // The current directory belongs to the whole process, so without this step it would carry over
  // into the next test.
  void TearDown() override { fs::current_path(previous_); }

  // Applied to inputs and expectations alike, so that both sides speak of the same temporary
  // directories.
  std::string x(const std::string& text) const { return expand(text, tree_.root(), build_.path()); }

  TempTree tree_;
  TemporaryBuildDirectory build_;
  fs::path previous_;
};

TEST_P(LocateHostTest, SearchesPrintsAndAnswers) {
  const LocationCase& c = GetParam();
  // Entries called "x" are there only so that their directory exists without a host in it. Parents
  // are made first because neither the link nor the file can be created in a missing directory.
  for (const Item& item : c.tree) {
    const std::string path = tree_.path(item.path);
    fs::create_directories(fs::path(path).parent_path());
    switch (item.kind) {
      case Kind::File: tree_.writeFile(item.path, "host", 0755); break;
      case Kind::Directory: fs::create_directories(path); break;
      // Nothing creates "nowhere", so the link itself exists but following it fails. The search
      // has to treat that as no host and go on to the next directory.
      case Kind::DanglingLink: fs::create_symlink(tree_.path("nowhere"), path); break;
    }
  }
  // The last field, the installed directory, stays empty here; the LocateInstalledHost test covers
  // it. The two optional inputs are filled in only when the case has them, so unset stays distinct
  // from empty.
  LocationInputs inputs{x(c.workingDirectory), std::nullopt, std::nullopt, {}};
  if (c.argument0) inputs.argument0 = x(*c.argument0);
  if (c.tmpdir) inputs.tmpdir = x(*c.tmpdir);

  // Has to exist before locateHost runs, because the lines are printed during the call.
  test::ConsoleCapture console;
  const HostLocation location = locateHost(inputs);

  // The whole vector is compared, so an extra, missing or reordered line fails the case. The final
  // line is expected once, after the candidates, even when no host was found.
  std::vector<std::string> expectedLines;
  for (const auto& candidate : c.candidates) expectedLines.push_back("looking for uihost in: " + x(candidate));
  expectedLines.push_back("final uihost location: " + x(c.located));
  EXPECT_EQ(console.err(), expectedLines);
  EXPECT_TRUE(console.out().empty());
  EXPECT_EQ(location.locatedPath, x(c.located));
  EXPECT_EQ(location.searchDirectory, x(c.searchDirectory));
  EXPECT_EQ(location.exists, c.exists);
}

// The tests do not control the real /tmp, so its state is asked once and used as the expected
// answer in the two cases that end at /tmp/uihost. Like the search, stat follows links, so a
// dangling one counts as missing.
const bool kSystemTmpHostExists = [] {
  struct stat status {};
  return ::stat("/tmp/uihost", &status) == 0;
}();

// The working directory comes first, then the program's, and the first hit ends the search.
// "../prog/./app" seen from "$T/work" becomes "$T/prog/app", so "$T/prog" is searched; "./app"
// seen from "$T/prog" names the working directory again, which is not searched twice. Without a
// hit the last candidate is the answer, unless a temporary prefix applies: a program under
// /var/folders or the build prefix falls back to the working directory, and /private/var/folders
// to TMPDIR, or /tmp when that is unset or empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateHostTest,
    ::testing::Values(
        LocationCase{"HostInWorkingDirectory", {{"work/uihost", Kind::File}, {"prog/uihost", Kind::File}},
                     "$T/work", "$T/prog/app", {}, {"$T/work/uihost"}, "$T/work/uihost", "$T/work", true},
        LocationCase{"HostOnlyBesideProgram", {{"work/x", Kind::File}, {"prog/uihost", Kind::File}},
                     "$T/work", "$T/prog/app", {}, {"$T/work/uihost", "$T/prog/uihost"}, "$T/prog/uihost",
                     "$T/prog", true},
        LocationCase{"HostNowhereGivesLastCandidate", {{"work/x", Kind::File}, {"prog/x", Kind::File}},
                     "$T/work", "$T/prog/app", {}, {"$T/work/uihost", "$T/prog/uihost"}, "$T/prog/uihost",
                     "$T/prog", false},
        LocationCase{"RelativeArgumentMadeAbsolute", {{"work/x", Kind::File}, {"prog/uihost", Kind::File}},
                     "$T/work", "../prog/./app", {}, {"$T/work/uihost", "$T/prog/uihost"}, "$T/prog/uihost",
                     "$T/prog", true},
        LocationCase{"DotSlashProgramSearchesOnce", {{"prog/x", Kind::File}}, "$T/prog", "./app", {},
                     {"$T/prog/uihost"}, "$T/prog/uihost", "$T/prog", false},
        LocationCase{"BareNameSearchesOnce", {{"work/x", Kind::File}}, "$T/work", "app", {},
                     {"$T/work/uihost"}, "$T/work/uihost", "$T/work", false},
        LocationCase{"NoArgumentSearchesOnce", {{"work/x", Kind::File}}, "$T/work", std::nullopt, {},
                     {"$T/work/uihost"}, "$T/work/uihost", "$T/work", false},
        LocationCase{"UnknownWorkingDirectoryGivesBareName", {{"prog/uihost", Kind::File}}, "", "$T/prog/app",
                     {}, {"uihost", "$T/prog/uihost"}, "$T/prog/uihost", "$T/prog", true},
        LocationCase{"UnknownWorkingDirectoryAndRelativeProgram", {}, "", "bin/app", {}, {"uihost"}, "uihost",
                     ".", false},
        LocationCase{"DirectoryHoldingTheHost", {{"work/uihost/uihost", Kind::File}}, "$T/work", "$T/prog/app",
                     {}, {"$T/work/uihost"}, "$T/work/uihost/uihost", "$T/work", true},
        LocationCase{"DirectoryWithoutTheHost", {{"work/uihost", Kind::Directory}}, "$T/work", "$T/prog/app",
                     {}, {"$T/work/uihost"}, "$T/work/uihost/uihost", "$T/work", true},
        LocationCase{"DanglingLinkCountsAsMissing",
                     {{"work/uihost", Kind::DanglingLink}, {"prog/uihost", Kind::File}}, "$T/work",
                     "$T/prog/app", {}, {"$T/work/uihost", "$T/prog/uihost"}, "$T/prog/uihost", "$T/prog", true},
        LocationCase{"DanglingLinkAloneIsMissing", {{"prog/uihost", Kind::DanglingLink}}, "$T/prog",
                     "$T/prog/app", {}, {"$T/prog/uihost"}, "$T/prog/uihost", "$T/prog", false},
        LocationCase{"PrivateVarFoldersTakesTmpdir", {}, "/private/var/folders/ab/cd/T/x", "/opt/app/app",
                     "/private/var/folders/ab/T/", {"/private/var/folders/ab/cd/T/x/uihost"},
                     "/private/var/folders/ab/T/uihost", "/private/var/folders/ab/T", false},
        LocationCase{"PrivateVarFoldersTmpdirHostExists", {{"tmp/uihost", Kind::File}}, "$T/work",
                     "/private/var/folders/zz/app", "$T/tmp", {"$T/work/uihost", "/private/var/folders/zz/uihost"},
                     "$T/tmp/uihost", "$T/tmp", true},
        LocationCase{"PrivateVarFoldersWithoutTmpdir", {}, "/private/var/folders/ab/x", "/opt/app/app",
                     std::nullopt, {"/private/var/folders/ab/x/uihost"}, "/tmp/uihost", "/tmp",
                     kSystemTmpHostExists},
        LocationCase{"PrivateVarFoldersWithEmptyTmpdir", {}, "/private/var/folders/ab/x", std::nullopt, "",
                     {"/private/var/folders/ab/x/uihost"}, "/tmp/uihost", "/tmp", kSystemTmpHostExists},
        LocationCase{"VarFoldersProgramTakesWorkingDirectory", {{"work/x", Kind::File}}, "$T/work",
                     "/var/folders/xy/T/app", "$T/tmp", {"$T/work/uihost", "/var/folders/xy/T/uihost"},
                     "$T/work/uihost", "$T/work", false},
        LocationCase{"VarFoldersWorkingDirectoryStopsAtOnce", {}, "/var/folders/q", "$T/prog/app", {},
                     {"/var/folders/q/uihost"}, "/var/folders/q/uihost", "/var/folders/q", false},
        LocationCase{"TemporaryBuildProgramTakesWorkingDirectory", {{"work/x", Kind::File}}, "$T/work",
                     "$B/app", {}, {"$T/work/uihost", "$B/uihost"}, "$T/work/uihost", "$T/work", false},
        LocationCase{"TemporaryBuildProgramWithHostInWorkingDirectory", {{"work/uihost", Kind::File}},
                     "$T/work", "$B/app", {}, {"$T/work/uihost"}, "$T/work/uihost", "$T/work", true},
        LocationCase{"TemporaryBuildWorkingDirectory", {}, "$B", "$T/prog/app", {}, {"$B/uihost"},
                     "$B/uihost/uihost", "$B", true}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

// Compares the inputs with what the process itself reports. The expected file name is that of the
// test executable, so renaming that target means changing it here too.
TEST(CurrentLocationInputs, ReadsThisProcess) {
  const LocationInputs inputs = currentLocationInputs();
  EXPECT_EQ(inputs.workingDirectory, fs::current_path().string());
  ASSERT_TRUE(inputs.argument0.has_value());
  EXPECT_EQ(fs::path(*inputs.argument0).filename(), "provisioning_location_test");
  const char* tmpdir = std::getenv("TMPDIR");
  // A variable that is set but empty still has to give a value; only an unset one gives none.
  EXPECT_EQ(inputs.tmpdir.has_value(), tmpdir != nullptr);
  if (tmpdir) {
    EXPECT_EQ(*inputs.tmpdir, tmpdir);
  }
}

// A package's bin/ is the last place, and never where a download goes.
TEST(LocateInstalledHost, TheInstalledDirectoryIsSearchedLastAndNeverTakesADownload) {
  // Paths are relative to the tree and are expanded in the loop, which is why plain C strings are
  // enough.
  struct Case {
    const char* name;
    std::vector<const char*> hosts;  // files named uihost, under the tree
    const char* installed;           // relative to the tree; "" for none
    std::vector<const char*> candidates;
    const char* located;
    bool exists;
  };
  // With no host anywhere, "pkg/bin" is the last directory searched and yet the answer is
  // "prog/uihost", the place for a download. When the installed directory is the program's own, it
  // is searched once and can still be that answer.
  const Case cases[] = {
      {"InstalledHostFound", {"pkg/bin/uihost"}, "pkg/bin", {"work", "prog", "pkg/bin"}, "pkg/bin/uihost", true},
      {"WorkingDirectoryWins", {"work/uihost", "pkg/bin/uihost"}, "pkg/bin", {"work"}, "work/uihost", true},
      {"NoneAnywhereDownloadsBesideTheProgram", {}, "pkg/bin", {"work", "prog", "pkg/bin"}, "prog/uihost", false},
      {"InstalledIsTheProgramDirectory", {}, "prog", {"work", "prog"}, "prog/uihost", false},
      {"NoInstalledDirectory", {}, "", {"work", "prog"}, "prog/uihost", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    // All three directories exist in every case, so only the presence of a host file decides the
    // outcome.
    for (const char* directory : {"work", "prog", "pkg/bin"}) fs::create_directories(tree.path(directory));
    for (const char* host : c.hosts) tree.writeFile(host, "host", 0755);
    // The first character tells whether a name was given; "" is passed on as an empty string,
    // meaning no installed directory.
    const std::string installed = *c.installed ? tree.path(c.installed) : std::string();
    // The file "prog/app" is never created: only the directory part of the program's path matters
    // to the search.
    const LocationInputs inputs{tree.path("work"), tree.path("prog/app"), std::nullopt, installed};

    test::ConsoleCapture console;
    const HostLocation location = locateHost(inputs);

    std::vector<std::string> expected;
    for (const char* candidate : c.candidates) {
      expected.push_back("looking for uihost in: " + tree.path(candidate) + "/uihost");
    }
    expected.push_back("final uihost location: " + tree.path(c.located));
    EXPECT_EQ(console.err(), expected);
    EXPECT_EQ(location.locatedPath, tree.path(c.located));
    EXPECT_EQ(location.exists, c.exists);
  }
}

// The repository's root holds no entry named uihost: a program started there
// (./build/bin/vorn-qt-example) finds the host built beside it, not a folder
// of sources that it would take for the host.
TEST(LocateHost, FromTheSourceRootTheHostBesideTheProgramIsFound) {
  test::TempTree tree;
  tree.writeFile("bin/uihost", "host", 0755);
  // The source root is the working directory and so is searched first. An entry named uihost added
  // there would be taken before "bin/uihost" and fail this test.
  const LocationInputs inputs{VORN_SOURCE_DIR, tree.path("bin/vorn-qt-example"), std::nullopt, ""};

  test::ConsoleCapture console;
  const HostLocation location = locateHost(inputs);

  EXPECT_EQ(location.locatedPath, tree.path("bin/uihost"));
  EXPECT_TRUE(location.exists);
}

}  // namespace
}  // namespace vorn
