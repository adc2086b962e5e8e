// A local release-download server for tests: HTTPS on 127.0.0.1 with an
// ephemeral port and a certificate from a throw-away authority.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorn::test {

/// How a body is put on the wire.
enum class Delivery {
  Declared,   ///< Content-Length = body size, written 5120 bytes at a time
  Chunked,    ///< no declared length, chunks of 5120 bytes
};

class ArchiveServer {
 public:
  /// Makes certificates under `directory` and starts listening.
  explicit ArchiveServer(const std::string& directory);
  /// Stops the server.
  ~ArchiveServer();
  ArchiveServer(const ArchiveServer&) = delete;
  ArchiveServer& operator=(const ArchiveServer&) = delete;

  /// Serves `body` with `status` at `path` (e.g. "/a.zip"). Before downloads.
  void serve(const std::string& path, std::string body, Delivery delivery = Delivery::Declared,
             int status = 200);
  /// Serves `body` with a Content-Length of `declaredLength`, which may differ
  /// from the body's size.
  void serveWithLength(const std::string& path, std::string body, long long declaredLength);
  /// Answers `path` with a 302 to `target` (a path on this server).
  void redirect(const std::string& path, const std::string& target);

  /// "https://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path) const;
  /// The CA file that verifies this server.
  const std::string& caFile() const;
  /// Every request target received so far ("/a.zip?x=1"), in order.
  std::vector<std::string> requestedTargets() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorn::test
