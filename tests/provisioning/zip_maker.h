// Builds small ZIP archives in memory with libzip, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

struct ZipItem {
  std::string name;
  std::string data;              ///< ignored for directories
  std::uint8_t opsys = 3;        ///< ZIP_OPSYS_UNIX
  std::uint32_t attributes = 0;  ///< external attributes as stored
  bool store = false;            ///< stored uncompressed instead of deflated
  bool encrypt = false;          ///< AES-256 with a password the reader lacks
};

/// External attributes of a Unix entry with the full st_mode (type and bits).
std::uint32_t unixAttributes(std::uint32_t mode);
/// A Unix file entry with `mode` (0644 style bits).
ZipItem unixFile(std::string name, std::string data, std::uint32_t mode = 0644);
/// A Unix directory entry; `name` should end in "/".
ZipItem unixDirectory(std::string name, std::uint32_t mode = 0755);

/// The archive's bytes, entries in the given order; names are stored as given.
std::string makeZip(const std::vector<ZipItem>& items);
/// A valid archive with no entries (just the end-of-central-directory record).
std::string emptyZip();

}  // namespace vorn::test
