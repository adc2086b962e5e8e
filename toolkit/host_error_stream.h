// The program's reader of its host's error stream.
#pragma once

namespace vorn {

/// runErrorStreamReader on `fd`, posting every callback line's result to the
/// host through toolkitLink(): what startApplication gives startHost to run
/// on the host's error pipe. Handlers run in order on callbackLineQueue(), or
/// concurrently on callbackLineWorkers() when
/// hostSettings().concurrentHandlers is set (read once, here). Blocks until
/// the stream ends; closes nothing.
void serveHostErrorStream(int fd);

}  // namespace vorn
