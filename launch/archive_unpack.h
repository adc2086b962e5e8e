// Unpacking a verified host archive held in memory.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

/// Unpacks the ZIP archive `archive` (not copied; must stay alive during the
/// call).
///
/// One entry: written to `locatedPath` (opened write-only, created with the
/// entry's mode bits & 07777 under the umask, truncated; an existing file
/// keeps its mode); gives `locatedPath`. Prints nothing, except
/// "failed to read file <name>: <reason>" when the entry cannot be read, in
/// which case nothing is written (or the partial file is removed).
///
/// Any other number of entries, in archive order: the first name element is
/// rewritten to "uihost"; an entry with a ".." element is skipped; a
/// directory entry is created with its parents under searchDirectory (errors
/// ignored); a file entry whose base name begins with "full" (4+ bytes, exact
/// case) is written as "uihost" in its directory; other file entries keep
/// their names. No parent directory is made for a file entry:
/// "failed to create file <path>: <reason>" then. Nothing is ever created
/// outside searchDirectory/uihost, and symbolic-link entries are written as
/// plain files holding the link text. Gives searchDirectory/uihost/uihost.
///
/// Bytes that are no readable ZIP archive: one "failed to download uihost:
/// <reason>" line, nothing written, gives `locatedPath`.
/// All messages go to standard error. Main thread.
std::string unpackHostArchive(std::string_view archive, const std::string& locatedPath,
                              const std::string& searchDirectory);

}  // namespace vorn
