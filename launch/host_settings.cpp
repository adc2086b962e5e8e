#include "vorn/host_settings.h"

namespace vorn {

HostSettings& hostSettings() {
  static HostSettings settings{
      .autoProvision = true,
      .forceDownload = false,
      .hostPath = {},
      .downloadUrl = {},
      .downloadDigest = VORN_DEFAULT_DOWNLOAD_DIGEST,
      .installedHostDirectory = {},
  };
  return settings;
}

std::string defaultDownloadUrl() {
  // "%v_%v_%v_%v_%v.zip" with the platform and the release's fixed fields.
  return std::string(VORN_RELEASE_BASE_URL) + "linux_amd64_513_full_http.zip";
}

}  // namespace vorn
