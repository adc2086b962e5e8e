// Where one HTTP/1.1 request ends, for the benchmarks' minimal servers: its
// header and a Content-Length body, nothing more (no chunked bodies).
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vorn::bench {

/// The Content-Length of a request header (without its final empty line); 0
/// when it has none.
inline std::size_t contentLength(std::string_view header) {
  for (std::size_t at = header.find("\r\n"); at != std::string_view::npos; at = header.find("\r\n", at + 2)) {
    const std::string_view line = header.substr(at + 2, header.find("\r\n", at + 2) - at - 2);
    constexpr std::string_view kName = "content-length:";
    if (line.size() < kName.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < kName.size() && same; ++i) {
      same = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == kName[i];
    }
    if (same) return std::strtoull(std::string(line.substr(kName.size())).c_str(), nullptr, 10);
  }
  return 0;
}

/// The length of the first whole request in `pending`; 0 while it is not all there.
inline std::size_t requestEnd(std::string_view pending) {
  const std::size_t headerEnd = pending.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) return 0;
  const std::size_t total = headerEnd + 4 + contentLength(pending.substr(0, headerEnd));
  return pending.size() >= total ? total : 0;
}

/// The host's answer to a call that gives nothing, as the host writes it.
inline constexpr std::string_view kNullAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4\r\n\r\nnull";

}  // namespace vorn::bench
