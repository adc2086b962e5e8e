// Lexical path arithmetic: no file system access.
#pragma once

#include <string>

namespace vorn {

/// Cleans `path` lexically: doubled "/" collapsed, "." elements dropped,
/// ".." resolved against the element before it (a leading ".." of a relative
/// path is kept, one right after the root is dropped), no trailing "/".
/// Gives "." for an empty result of a relative path and "/" for the root.
std::string cleanPath(const std::string& path);

/// Joins two paths with "/" and cleans the result. An empty part is left
/// out; both empty gives "". joinPath("/opt/app", "uihost") == "/opt/app/uihost".
std::string joinPath(const std::string& a, const std::string& b);

/// Everything before the last "/" of `path`, cleaned: "/opt/app/uihost" ->
/// "/opt/app", "/uihost" -> "/", "uihost" -> ".", "" -> ".".
std::string directoryPart(const std::string& path);

}  // namespace vorn
