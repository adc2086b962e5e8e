// The few settings that tests and benchmarks change and the program never
// does. Each is defined in the layer it adjusts; the program's code calls
// none of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vorn/console.h"

namespace vorn::seams {

/// Routes every printed line (without its line feed) to `sink` instead of the
/// file descriptors; an empty function restores them.
void setConsoleSink(std::function<void(Stream, std::string_view)> sink);

/// Points the client at another base address such as "http://127.0.0.1:PORT/"
/// so that tests can run side by side. Any thread; requests already under way
/// keep the address they started with.
void setHostBaseUrl(std::string baseUrl);

/// Closes the kept-alive connections that no request is using, so that a
/// test server can stop at once.
void closeIdleHostConnections();

/// Replaces the three-second start wait of startHost, so that in-process tests
/// of the launch need not wait.
void setHostStartWait(std::chrono::nanoseconds wait);

/// Makes startHost check `port` instead of the host port and give up after
/// `listenLimit` instead of thirty seconds, so that in-process tests of the
/// launch run side by side.
void setHostServing(std::uint16_t port, std::chrono::nanoseconds listenLimit);

/// A CA bundle file for HTTPS verification instead of the system's; an empty
/// path restores the system's. Before downloadHost.
void setDownloadCaFile(std::string path);

}  // namespace vorn::seams
