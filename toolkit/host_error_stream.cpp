#include "toolkit/host_error_stream.h"

#include <string>
#include <string_view>

#include "callbacks/error_stream_reader.h"
#include "toolkit/toolkit_link.h"
#include "toolkit/value_release.h"
#include "vorn/host_settings.h"

namespace vorn {

void serveHostErrorStream(int fd) {
  const CallbackResultPoster post = [](std::string_view endpoint, const std::string& result) {
    toolkitLink().post(endpoint, result);  // the answer is not read
  };
  if (hostSettings().concurrentHandlers) {
    runErrorStreamReader(fd, post, callbackLineWorkers());
  } else {
    runErrorStreamReader(fd, post, callbackLineQueue());
  }
  // The stream ends with the host.
  stopValueReleases();
}

}  // namespace vorn
