// A temporary directory for one test, removed with everything in it, and
// the reading of what it holds.
#pragma once

#include <string>
#include <vector>

namespace vorn::test {

class TempTree {
 public:
  /// Makes a fresh directory under the system's temporary directory.
  TempTree();
  /// Makes a fresh directory whose path is `pathPrefix` and six random
  /// characters, such as "/tmp/vorn-app-test-" gives "/tmp/vorn-app-test-Ab3xQz".
  explicit TempTree(const std::string& pathPrefix);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  /// root()/relative.
  std::string path(const std::string& relative) const;
  /// Creates root()/relative (and its parents) as a directory; gives its path.
  std::string makeDirectory(const std::string& relative) const;
  /// Writes root()/relative with `content` and `mode`; gives its path.
  std::string writeFile(const std::string& relative, const std::string& content,
                        unsigned mode = 0644) const;

 private:
  std::string root_;
};

/// The whole content of a file, or "" when it cannot be read.
std::string readFile(const std::string& path);
/// The lines of `text`, without their line feeds.
std::vector<std::string> splitLines(const std::string& text);
/// Every path below `directory`, relative to it, sorted ("a", "a/b", ...).
std::string listTree(const std::string& directory);

}  // namespace vorn::test
