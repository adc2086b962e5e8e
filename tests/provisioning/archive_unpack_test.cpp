// Unpacking verified archives: the one-entry and several-entry rules, modes,
// the host-file rule and what may never be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

#include "support/console_capture.h"
#include "launch/archive_unpack.h"
#include "support/temp_tree.h"
#include "zip_maker.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readFile;
using test::unixDirectory;
using test::unixFile;
using test::ZipItem;

// Uses lstat, so a symbolic link shows up as a link and not as its target. A path that cannot be
// examined gives 0, which matches no expected file or directory mode.
mode_t modeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode;
}

// Gives each test a fresh tree holding just "app", with the console captured. The umask belongs to
// the whole process and decides the modes of new files, so it is fixed at 022 for the test and put
// back afterwards.
class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override { previousMask_ = ::umask(022); }
  void TearDown() override { ::umask(previousMask_); }

  std::string unpack(const std::vector<ZipItem>& items) { return unpackBytes(test::makeZip(items)); }
  std::string unpackBytes(const std::string& bytes) { return unpackHostArchive(bytes, located_, search_); }

  test::TempTree tree_;
  // search_ needs tree_, and located_ needs search_; members are initialized in declaration order,
  // so these three must keep theirs.
  std::string search_ = tree_.makeDirectory("app");
  std::string located_ = search_ + "/uihost";
  test::ConsoleCapture console_;
  mode_t previousMask_ = 0;
};

// With a single entry the name inside the archive does not matter: "some/dir/host-binary" lands at
// app/uihost, and no "some" directory appears.
TEST_F(UnpackTest, OneEntryIsWrittenToTheLocatedPathWithItsMode) {
  EXPECT_EQ(unpack({unixFile("some/dir/host-binary", "#!host", 0755)}), located_);
  EXPECT_EQ(readFile(located_), "#!host");
  EXPECT_EQ(modeOf(located_), S_IFREG | 0755);
  EXPECT_EQ(listTree(tree_.root()), "app app/uihost");
  EXPECT_TRUE(console_.err().empty());
}

// The old content is longer than the new on purpose: without truncation its tail would follow
// "new". The archive's 0755 is not applied, because the file already exists.
TEST_F(UnpackTest, OneEntryReplacesAnExistingFileWhichKeepsItsMode) {
  tree_.writeFile("app/uihost", "an older and longer host", 0700);
  EXPECT_EQ(unpack({unixFile("host", "new", 0755)}), located_);
  EXPECT_EQ(readFile(located_), "new");
  EXPECT_EQ(modeOf(located_), S_IFREG | 0700);
}

// The returned path is the same as after a success and the console stays empty, so only the tree
// shows that nothing was written.
TEST_F(UnpackTest, OneEntryThatCannotBeWrittenLeavesNothingAndSaysNothing) {
  located_ = search_ + "/missing-dir/uihost";
  EXPECT_EQ(unpack({unixFile("host", "new", 0755)}), located_);
  EXPECT_EQ(listTree(tree_.root()), "app");
  EXPECT_TRUE(console_.err().empty());
}

// The entry is encrypted and no password is given, so reading it fails. The old content survives
// only if that failure comes before the present file is truncated.
TEST_F(UnpackTest, UnreadableOneEntryKeepsThePresentHost) {
  tree_.writeFile("app/uihost", "present host", 0755);
  ZipItem secret = unixFile("host", "new", 0755);
  secret.encrypt = true;
  EXPECT_EQ(unpack({secret}), located_);
  EXPECT_EQ(readFile(located_), "present host");
  ASSERT_EQ(console_.err().size(), 1u);
  // rfind with position 0 matches only at the start, which makes this a prefix check; the reason
  // after the colon is left open.
  EXPECT_EQ(console_.err()[0].rfind("failed to read file host: ", 0), 0u) << console_.err()[0];
}

// With several entries the first path element, "pkg", is replaced by "uihost", and the file
// "full-host" is renamed to "uihost". The result is therefore the path of the host inside that
// directory and no longer located_.
TEST_F(UnpackTest, SeveralEntriesGoUnderTheHostDirectory) {
  const std::string path = unpack({unixDirectory("pkg/"), unixFile("pkg/full-host", "HOST", 0755),
                                   unixDirectory("pkg/lib/"), unixFile("pkg/lib/libx.so", "LIB", 0644)});
  EXPECT_EQ(path, search_ + "/uihost/uihost");
  EXPECT_EQ(listTree(search_), "uihost uihost/lib uihost/lib/libx.so uihost/uihost");
  EXPECT_EQ(modeOf(search_ + "/uihost"), S_IFDIR | 0755);
  EXPECT_EQ(modeOf(search_ + "/uihost/lib"), S_IFDIR | 0755);
  EXPECT_EQ(modeOf(search_ + "/uihost/uihost"), S_IFREG | 0755);
  EXPECT_EQ(modeOf(search_ + "/uihost/lib/libx.so"), S_IFREG | 0644);
  EXPECT_EQ(readFile(search_ + "/uihost/uihost"), "HOST");
  EXPECT_EQ(readFile(search_ + "/uihost/lib/libx.so"), "LIB");
  EXPECT_TRUE(console_.err().empty());
}

// "ful" is too short and "Full" differs in case, so both keep their names, while "full" and
// "fullx" become "uihost". The two renamed files sit in different directories so that neither
// overwrites the other.
TEST_F(UnpackTest, HostFileRuleNeedsFourBytesOfExactCase) {
  unpack({unixDirectory("pkg/"), unixFile("pkg/ful", "3"), unixFile("pkg/Full", "F"), unixDirectory("pkg/lib/"),
          unixFile("pkg/lib/fullx", "X"), unixDirectory("pkg/bin/"), unixFile("pkg/bin/full", "4")});
  EXPECT_EQ(listTree(search_), "uihost uihost/Full uihost/bin uihost/bin/uihost uihost/ful uihost/lib uihost/lib/uihost");
  EXPECT_EQ(readFile(search_ + "/uihost/lib/uihost"), "X");
  EXPECT_EQ(readFile(search_ + "/uihost/bin/uihost"), "4");
}

// The archive has no entry for "pkg/bin/", and parents are not created on demand, so "tool" fails
// with one line while the later "after" is still written.
TEST_F(UnpackTest, FileWithoutItsDirectoryFailsAndUnpackingGoesOn) {
  unpack({unixDirectory("pkg/"), unixFile("pkg/bin/tool", "T"), unixFile("pkg/after", "A")});
  EXPECT_EQ(console_.err(), (std::vector<std::string>{"failed to create file " + search_ +
                                                      "/uihost/bin/tool: No such file or directory"}));
  EXPECT_EQ(listTree(search_), "uihost uihost/after");
}

// Only the first element is rewritten: "/abs/passwd" becomes uihost/abs/passwd and "../z" becomes
// uihost/z. An entry with ".." further on is left out, even "pkg/sub/../y", which would have
// stayed inside.
TEST_F(UnpackTest, NothingIsCreatedOutsideTheHostDirectory) {
  const std::string path = unpack({
      unixDirectory("pkg/"),
      unixFile("pkg/../../x", "climbs"),
      unixDirectory("pkg/../../d/"),
      unixFile("pkg/sub/../y", "climbs back"),
      unixDirectory("/abs/"),             // the empty first element becomes uihost
      unixFile("/abs/passwd", "P"),
      unixFile("../z", "Z"),               // ".." is the first element and is rewritten
      unixFile("toplevel", "T"),           // a name without "/" is uihost itself
  });
  EXPECT_EQ(path, search_ + "/uihost/uihost");
  // "toplevel" would be the host directory itself, which is a directory.
  EXPECT_EQ(listTree(tree_.root()), "app app/uihost app/uihost/abs app/uihost/abs/passwd app/uihost/z");
  EXPECT_EQ(readFile(search_ + "/uihost/abs/passwd"), "P");
  // The single line belongs to "toplevel"; the entries left out for their ".." are not reported.
  EXPECT_EQ(console_.err(), (std::vector<std::string>{"failed to create file " + search_ +
                                                      "/uihost: Is a directory"}));
}

// The link's target text becomes the content of a regular file, and 0777 under umask 022 gives
// 0755. A real link would show here as S_IFLNK, since modeOf does not follow links.
TEST_F(UnpackTest, SymbolicLinkEntriesBecomePlainFiles) {
  ZipItem link = unixFile("pkg/link", "/etc/passwd");
  link.attributes = test::unixAttributes(S_IFLNK | 0777);
  unpack({unixDirectory("pkg/"), link});
  EXPECT_EQ(modeOf(search_ + "/uihost/link"), S_IFREG | 0755);
  EXPECT_EQ(readFile(search_ + "/uihost/link"), "/etc/passwd");
}

// An archive without entries follows the several-entry rule for the returned path, yet not even
// the uihost directory is created.
TEST_F(UnpackTest, NoEntriesWritesNothingAndGivesTheHostPath) {
  EXPECT_EQ(unpackBytes(test::emptyZip()), search_ + "/uihost/uihost");
  EXPECT_EQ(listTree(tree_.root()), "app");
  EXPECT_TRUE(console_.err().empty());
}

// Unlike the valid archive without entries, these bytes cannot be opened as an archive at all, so
// the result is located_ and each of the two inputs adds one error line.
TEST_F(UnpackTest, BytesThatAreNoArchiveWriteNothing) {
  for (const std::string& bytes : {std::string("<html>not found</html>"), std::string()}) {
    EXPECT_EQ(unpackBytes(bytes), located_);
    EXPECT_EQ(listTree(tree_.root()), "app");
  }
  ASSERT_EQ(console_.err().size(), 2u);
  for (const auto& line : console_.err()) {
    EXPECT_EQ(line.rfind("failed to download uihost: the archive cannot be read: ", 0), 0u) << line;
  }
}

// The encrypted entry costs only itself: its neighbour is unpacked, and no empty "secret" is left
// behind.
TEST_F(UnpackTest, UnreadableEntryIsReportedAndLeavesNoFile) {
  ZipItem secret = unixFile("pkg/secret", "S");
  secret.encrypt = true;
  unpack({unixDirectory("pkg/"), secret, unixFile("pkg/plain", "P")});
  ASSERT_EQ(console_.err().size(), 1u);
  EXPECT_EQ(console_.err()[0].rfind("failed to read file pkg/secret: ", 0), 0u) << console_.err()[0];
  EXPECT_EQ(listTree(search_), "uihost uihost/plain");
}

// A CRC can be judged only once the whole entry has been read, when part of the output may already
// be on disk. The test asks that no such part remains; the uihost directory itself stays.
TEST_F(UnpackTest, CorruptEntryDataLeavesNoHalfWrittenFile) {
  const std::string content(3000, 'q');
  ZipItem stored = unixFile("pkg/full-host", content, 0755);
  // Stored without compression, so the content can be found in the archive's bytes and changed in
  // place.
  stored.store = true;
  std::string bytes = test::makeZip({unixDirectory("pkg/"), stored});
  const std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1500] = 'Q';  // the CRC no longer matches
  unpackBytes(bytes);
  ASSERT_EQ(console_.err().size(), 1u);
  EXPECT_EQ(console_.err()[0].rfind("failed to read file pkg/full-host: ", 0), 0u) << console_.err()[0];
  EXPECT_EQ(listTree(search_), "uihost");
}

// Entry modes by the creating system, as applied under umask 022.
struct ModeCase {
  std::string name;
  std::uint8_t opsys;
  // Unix and OS X entries carry the mode in the upper 16 bits; the DOS family uses low bits, 0x01
  // for read-only and 0x10 for a directory.
  std::uint32_t attributes;
  bool directory;
  mode_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class EntryModeTest : public UnpackTest, public ::testing::WithParamInterface<ModeCase> {};

// The leading "pkg/" makes this an archive of two entries, so the several-entry rule applies.
// "pkg/entry" has no trailing slash, which leaves the attributes as the only sign of a directory.
TEST_P(EntryModeTest, AppliesTheModeBits) {
  const ModeCase& c = GetParam();
  unpack({unixDirectory("pkg/"), ZipItem{"pkg/entry", "data", c.opsys, c.attributes}});
  EXPECT_EQ(modeOf(search_ + "/uihost/entry"), c.expected);
  EXPECT_EQ(S_ISDIR(c.expected), c.directory);
}

// Umask 022 clears only the write bits of group and others: 0777 becomes 0755, 01777 becomes
// 01755, and the set-user-ID bit of 04755 stays. DOS files start from 0666, giving 0644, or 0444
// when read-only; directories start from 0777, giving 0755 or 0555. For the other system the
// attributes are ignored and the mode is 0.
INSTANTIATE_TEST_SUITE_P(
    Systems, EntryModeTest,
    ::testing::Values(
        ModeCase{"UnixFile", ZIP_OPSYS_UNIX, (S_IFREG | 0750u) << 16, false, S_IFREG | 0750},
        ModeCase{"UnixFileUnderUmask", ZIP_OPSYS_UNIX, (S_IFREG | 0777u) << 16, false, S_IFREG | 0755},
        ModeCase{"UnixSetUserId", ZIP_OPSYS_UNIX, (S_IFREG | 04755u) << 16, false, S_IFREG | 04755},
        ModeCase{"UnixDirectoryByMode", ZIP_OPSYS_UNIX, (S_IFDIR | 0700u) << 16, true, S_IFDIR | 0700},
        ModeCase{"UnixStickyDirectory", ZIP_OPSYS_UNIX, (S_IFDIR | 01777u) << 16, true, S_IFDIR | 01755},
        ModeCase{"MacFile", ZIP_OPSYS_OS_X, (S_IFREG | 0700u) << 16, false, S_IFREG | 0700},
        ModeCase{"DosFile", ZIP_OPSYS_DOS, 0x20, false, S_IFREG | 0644},
        ModeCase{"DosReadOnlyFile", ZIP_OPSYS_DOS, 0x21, false, S_IFREG | 0444},
        ModeCase{"NtfsDirectory", ZIP_OPSYS_WINDOWS_NTFS, 0x10, true, S_IFDIR | 0755},
        ModeCase{"VfatReadOnlyDirectory", ZIP_OPSYS_VFAT, 0x11, true, S_IFDIR | 0555},
        ModeCase{"OtherSystemFile", ZIP_OPSYS_AMIGA, 0xffffffffu, false, S_IFREG | 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vorn
