// HostSettings: the one process-wide record that says which host to run and
// where to fetch it from.
#pragma once

#include <string>

namespace vorn {

struct HostSettings {
  /// With an empty hostPath: locate the host, and download it when needed.
  bool autoProvision = true;
  /// Download and unpack even when something exists at the located path.
  bool forceDownload = false;
  /// An explicit host executable; when set nothing is located or downloaded.
  std::string hostPath;
  /// An explicit archive address replacing the default one.
  std::string downloadUrl;
  /// SHA-256 (64 lowercase hex digits) that a downloaded archive must have.
  /// Empty means that nothing downloaded is ever unpacked.
  std::string downloadDigest;
  /// A directory searched last for the host, after the working directory and
  /// the program's own; never where a download goes. A program built against
  /// an installed package gets that package's bin/ here (application.h).
  std::string installedHostDirectory;
  /// How handlers of what the user does run. False (the default): one at a
  /// time, in the order the host emitted the signals, on one delivery
  /// thread, as Qt runs slots on its GUI thread, so state that only handlers
  /// touch needs no lock. True: each at once on a thread of its own, several
  /// at a time and finishing in any order, so that a handler that blocks
  /// outside the toolkit (on a lock, a pipe, a sleep) holds up no other;
  /// handlers must then guard what they share.
  bool concurrentHandlers = false;
};

/// The process-wide settings, holding their defaults from process start.
/// Read on the main thread by startHost and the download step.
HostSettings& hostSettings();

/// The default archive address: the configured release base address
/// followed by "linux_amd64_513_full_http.zip".
std::string defaultDownloadUrl();

}  // namespace vorn
