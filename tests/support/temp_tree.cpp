/*
 * Makes a uniquely named directory, fills it through paths relative to its root, and deletes it in
 * the destructor. The free functions read back files and listings for a test to compare.
 */
#include "support/temp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace vorn::test {

namespace fs = std::filesystem;

TempTree::TempTree() : TempTree((fs::temp_directory_path() / "vorn-test-").string()) {}

TempTree::TempTree(const std::string& pathPrefix) {
  std::string pattern = pathPrefix + "XXXXXX";
  // mkdtemp replaces the six X in place, so afterwards `pattern` holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  root_ = pattern;
}

TempTree::~TempTree() {
  // Errors go here instead of being thrown, since an exception leaving a destructor would end the
  // process.
  std::error_code ignored;
  // Entries made without permissions must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The permissions are added before the iterator advances, so that it can enter the directory.
    // Links are skipped because the change would reach their target, which may lie outside the
    // tree.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempTree::path(const std::string& relative) const { return root_ + "/" + relative; }

std::string TempTree::makeDirectory(const std::string& relative) const {
  fs::create_directories(path(relative));
  return path(relative);
}

std::string TempTree::writeFile(const std::string& relative, const std::string& content,
                                unsigned mode) const {
  const std::string full = path(relative);
  fs::create_directories(fs::path(full).parent_path());
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // a mode without write permission is set.
  std::ofstream(full, std::ios::binary) << content;
  ::chmod(full.c_str(), mode);
  return full;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string listTree(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(directory, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    names.push_back(fs::relative(it->path(), directory).string());
  }
  // Directory iteration has no set order; sorting makes the listing comparable with a fixed text.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const auto& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

}  // namespace vorn::test
