// Finding the host executable on disk.
#pragma once

#include <optional>
#include <string>

namespace vorn {

/// What location reads from the process.
struct LocationInputs {
  std::string workingDirectory;            ///< empty when unknown
  std::optional<std::string> argument0;    ///< the program's argument 0, if any
  std::optional<std::string> tmpdir;       ///< the TMPDIR variable, if set
};

/// What location gives startHost.
struct HostLocation {
  std::string locatedPath;       ///< after the directory rule
  std::string searchDirectory;   ///< where a download is unpacked
  bool exists = false;           ///< a status query of the located path succeeded
};

/// The inputs of this process: getcwd, argument 0 from /proc/self/cmdline, TMPDIR.
LocationInputs currentLocationInputs();

/// Searches the working directory, then argument 0's directory, printing
/// "looking for uihost in: <candidate>" for each candidate and
/// "final uihost location: <path>" at the end, on standard error.
HostLocation locateHost(const LocationInputs& inputs);

/// Joins two paths and cleans the result lexically (no doubled or trailing
/// "/", no "." elements, ".." resolved against the element before it).
std::string joinPath(const std::string& a, const std::string& b);

}  // namespace vorn
