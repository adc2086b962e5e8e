#include "launch/path_clean.h"

#include <filesystem>

namespace vorn {

std::string cleanPath(const std::string& path) {
  std::string cleaned = std::filesystem::path(path).lexically_normal().string();
  // lexically_normal keeps a trailing "/" (an empty last element) and gives
  // "" for "": the location rules want neither.
  if (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  if (cleaned.empty()) return ".";
  return cleaned;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty() && b.empty()) return {};
  if (a.empty()) return cleanPath(b);
  if (b.empty()) return cleanPath(a);
  return cleanPath(a + "/" + b);
}

std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return cleanPath(path.substr(0, slash + 1));
}

}  // namespace vorn
