#include "toolkit/host_error_stream.h"

#include <string>
#include <string_view>

#include "callbacks/error_stream_reader.h"
#include "toolkit/toolkit_link.h"

namespace vorn {

void serveHostErrorStream(int fd) {
  runErrorStreamReader(fd, [](std::string_view endpoint, const std::string& result) {
    toolkitLink().post(endpoint, result);  // the answer is not read
  });
}

}  // namespace vorn
