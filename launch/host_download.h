// Fetching the host's release archive and unpacking it.
#pragma once

#include <string>

#include "vorn/host_settings.h"

namespace vorn {

/// Downloads the archive (settings.downloadUrl unchanged, else
/// defaultDownloadUrl()) with an HTTP GET: certificates always verified,
/// at most 10 redirects, http and https only, proxies from the environment,
/// no time-out. The body is held whole in memory; each read of at most 5120
/// bytes is counted from 0, and reads 0, 100, 200, ... plus the end of the
/// data print "downloading uihost => N%" on standard output (N = received /
/// (declared length / 100); "downloading uihost => N bytes" when the length
/// is undeclared or below 100). The SHA-256 of the body must equal
/// settings.downloadDigest (an empty digest refuses everything) before
/// unpackHostArchive writes anything under searchDirectory.
/// Gives the path to launch: `locatedPath` unchanged when the request or the
/// digest check fails, else what unpackHostArchive gives. A failed request or
/// digest prints one "failed to download uihost: ..." line on standard error.
/// Main thread; blocks until done.
std::string downloadHost(const std::string& locatedPath, const std::string& searchDirectory,
                         const HostSettings& settings);

namespace seams {

/// A CA bundle file for HTTPS verification instead of the system's; an empty
/// path restores the system's. Before downloadHost; only tests change it.
void setDownloadCaFile(std::string path);

}  // namespace seams

}  // namespace vorn
