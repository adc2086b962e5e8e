// Unpacking a verified host archive held in memory.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

/// Unpacks the ZIP archive `archive`: a single entry is written to
/// `locatedPath`; any other number of entries goes under
/// searchDirectory/uihost/... with the first name element rewritten to
/// "uihost", ".." entries skipped and a file whose base name begins with
/// "full" written as "uihost". Gives the path to launch. Failures print one
/// line each on standard error; nothing is written for an unreadable archive.
std::string unpackHostArchive(std::string_view archive, const std::string& locatedPath,
                              const std::string& searchDirectory);

}  // namespace vorn
