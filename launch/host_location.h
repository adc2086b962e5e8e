// Finding the host executable on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launch/path_clean.h"

namespace vorn {

/// What location reads from the process.
struct LocationInputs {
  std::string workingDirectory;            ///< empty when unknown
  std::optional<std::string> argument0;    ///< the program's argument 0, if any
  std::optional<std::string> tmpdir;       ///< the TMPDIR variable, if set
  std::string installedDirectory;          ///< HostSettings::installedHostDirectory
};

/// What location gives startHost.
struct HostLocation {
  std::string locatedPath;       ///< after the directory rule
  std::string searchDirectory;   ///< where a download is unpacked
  bool exists = false;           ///< a status query of the located path succeeded
};

/// The start of the temporary directories in which tools/run-scratch
/// builds and runs the program in one go ("mktemp -d /tmp/vorn-build-XXXXXX").
/// A program started from such a directory takes its host from the working
/// directory, not from beside itself.
inline constexpr std::string_view kTemporaryBuildPrefix = "/tmp/vorn-build-";

/// The inputs of this process: getcwd (empty on failure), argument 0 as the
/// first NUL-terminated element of /proc/self/cmdline (absent when that file
/// is empty or unreadable), TMPDIR from the environment (absent when unset).
LocationInputs currentLocationInputs();

/// Searches the working directory, then argument 0's directory made absolute
/// against the working directory (skipped when equal to the first, or when
/// there is no argument 0), printing "looking for uihost in: <candidate>" for
/// each candidate and "final uihost location: <path>" at the end, on standard
/// error. Candidates under "/private/var/folders/", "/var/folders/" or
/// kTemporaryBuildPrefix stop the search at once with the TMPDIR or
/// working-directory host. When neither place has the host, a non-empty
/// installedDirectory (not already searched) is tried last; if it has no host
/// either, the last of the two first places stays the located path, where a
/// download goes. A located directory is replaced by the uihost inside it.
/// Only stat(2) touches the file system. Main thread.
HostLocation locateHost(const LocationInputs& inputs);

}  // namespace vorn
