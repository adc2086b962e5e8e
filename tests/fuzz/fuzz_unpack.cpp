// Any bytes as a downloaded host archive: unpackHostArchive must never create
// anything outside the search directory's uihost tree, nor any symbolic link.
//
// Each input unpacks into <root>/d1/d2/d3/d4/d5/d6/a (a fresh tree), with the
// located path <...>/a/uihost. Afterwards every level above "a" must still
// hold exactly its one directory, "a" must hold nothing but "uihost", and
// nothing under it may be a symbolic link. The tree is removed after each
// input; the root is removed at exit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/console_sink.h"
#include "launch/archive_unpack.h"
#include "vorn/console.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

const char* const kLevels[] = {"d1", "d2", "d3", "d4", "d5", "d6", "a"};

struct Root {
  fs::path path;
  Root() {
    vorn::seams::setConsoleSink([](vorn::Stream, std::string_view) {});
    std::string pattern = (fs::temp_directory_path() / "vorn-fuzz-unpack-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail();
    path = pattern;
  }
  ~Root() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// True when `directory` holds exactly one entry, named `name`.
bool holdsOnly(const fs::path& directory, std::string_view name) {
  std::error_code error;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.path().filename() != name) return false;
    ++count;
  }
  return !error && count == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Root root;
  fs::path search = root.path;
  for (const char* level : kLevels) search /= level;
  std::error_code error;
  fs::create_directories(search, error);
  if (error) fail();

  const std::string located = (search / "uihost").string();
  const std::string launched = vorn::unpackHostArchive(
      std::string_view(reinterpret_cast<const char*>(data), size), located, search.string());
  if (launched != located && launched != (search / "uihost" / "uihost").string()) fail();

  fs::path level = root.path;
  for (const char* name : kLevels) {
    if (!holdsOnly(level, name)) fail();
    level /= name;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(search, error)) {
    if (entry.path().filename() != "uihost") fail();
  }
  for (auto it = fs::recursive_directory_iterator(search, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    if (it->is_symlink()) fail();
  }
  fs::remove_all(root.path / kLevels[0], error);
  return 0;
}
