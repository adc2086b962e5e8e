// Fetching the host's release archive and unpacking it.
#pragma once

#include <string>

#include "host/host_settings.h"

namespace vorn {

/// Downloads the archive (settings.downloadUrl, else defaultDownloadUrl()),
/// printing "downloading uihost => N%" progress on standard output, checks its
/// SHA-256 against settings.downloadDigest and unpacks it under
/// searchDirectory. Gives the path to launch: `locatedPath` unchanged when the
/// request or the digest check fails or the archive has one entry, else
/// searchDirectory/uihost/uihost. Failures print one line on standard error.
std::string downloadHost(const std::string& locatedPath, const std::string& searchDirectory,
                         const HostSettings& settings);

namespace testing {
/// A CA bundle file for HTTPS verification instead of the system's; tests only.
void setDownloadCaFile(std::string path);
}  // namespace testing

}  // namespace vorn
