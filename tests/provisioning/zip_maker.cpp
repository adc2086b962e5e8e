/*
 * Turns a list of entries into the bytes of a ZIP archive without touching the disk. The helpers
 * put the Unix mode into an entry's attributes, and makeZip adds the entries to a libzip buffer,
 * closes the archive and reads the buffer back. The order matters: libzip writes the content only
 * in zip_close.
 */
#include "zip_maker.h"

#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace vorn::test {

// The mode goes into the upper 16 bits: a regular file with 0644 is 0x81A4 and becomes 0x81A40000.
std::uint32_t unixAttributes(std::uint32_t mode) { return mode << 16; }

ZipItem unixFile(std::string name, std::string data, std::uint32_t mode) {
  return ZipItem{std::move(name), std::move(data), ZIP_OPSYS_UNIX, unixAttributes(S_IFREG | mode)};
}

ZipItem unixDirectory(std::string name, std::uint32_t mode) {
  return ZipItem{std::move(name), {}, ZIP_OPSYS_UNIX, unixAttributes(S_IFDIR | mode) | 0x10};
}

std::string makeZip(const std::vector<ZipItem>& items) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) throw std::runtime_error("zip_source_buffer_create failed");
  // zip_close gives up the archive's reference to the buffer; this extra one keeps it alive for
  // reading.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open_from_source failed");
  for (const ZipItem& item : items) {
    // The final 0 leaves ownership with the caller and libzip does not copy, so the items must
    // stay unchanged until zip_close.
    zip_source_t* data = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
    // Added as files so that names are kept exactly as given.
    const zip_int64_t index = zip_file_add(archive, item.name.c_str(), data, ZIP_FL_ENC_GUESS);
    if (index < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(archive));
    const auto entry = static_cast<zip_uint64_t>(index);
    zip_file_set_external_attributes(archive, entry, 0, item.opsys, item.attributes);
    zip_set_file_compression(archive, entry, item.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (item.encrypt && zip_file_set_encryption(archive, entry, ZIP_EM_AES_256, "secret") != 0) {
      throw std::runtime_error(std::string("zip_file_set_encryption: ") + zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");

  zip_stat_t stat;
  zip_source_open(target);
  zip_source_stat(target, &stat);
  // The size is known only after closing, so the string is sized from the buffer's stat.
  std::string bytes(stat.size, '\0');
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

// Four signature bytes and 18 zero bytes make the 22-byte record.
std::string emptyZip() { return std::string("PK\x05\x06", 4) + std::string(18, '\0'); }

}  // namespace vorn::test
