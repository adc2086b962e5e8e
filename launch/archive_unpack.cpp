#include "launch/archive_unpack.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "launch/path_clean.h"
#include "vorn/console.h"
#include "base/write_all.h"

namespace vorn {
namespace {

constexpr std::string_view kHostName = "uihost";
constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC;  // 577
constexpr std::size_t kCopyChunk = 64 * 1024;

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipEntry = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// What an entry's external attributes say about it.
struct EntryMode {
  mode_t bits = 0;  // permission, set-ID and sticky bits
  bool directory = false;
};

EntryMode entryMode(zip_t* archive, zip_uint64_t index, const std::string& name) {
  EntryMode mode;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0) {
    switch (opsys) {
      case ZIP_OPSYS_UNIX:
      case ZIP_OPSYS_OS_X: {
        const auto unixMode = static_cast<mode_t>(attributes >> 16);
        mode.bits = unixMode & 07777;
        mode.directory = S_ISDIR(unixMode);
        break;
      }
      case ZIP_OPSYS_DOS:
      case ZIP_OPSYS_WINDOWS_NTFS:
      case ZIP_OPSYS_VFAT: {
        mode.directory = (attributes & 0x10) != 0;
        mode.bits = mode.directory ? 0777 : 0666;
        if (attributes & 0x01) mode.bits &= ~static_cast<mode_t>(0222);  // read-only
        break;
      }
      default:
        break;  // attributes of other systems are not understood: mode 0
    }
  }
  if (!name.empty() && name.back() == '/') mode.directory = true;
  return mode;
}

std::vector<std::string> splitAtSlash(const std::string& name) {
  std::vector<std::string> elements;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    elements.push_back(name.substr(start, slash - start));
    if (slash == std::string::npos) return elements;
    start = slash + 1;
  }
}

// The name with its first element replaced by uihost; sets `climbs` when an
// element is "..".
std::string rewriteName(const std::string& name, bool& climbs) {
  std::vector<std::string> elements = splitAtSlash(name);
  elements.front() = kHostName;
  climbs = false;
  std::string joined;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] == "..") climbs = true;
    if (i > 0) joined += '/';
    joined += elements[i];
  }
  return joined;
}

// A file whose base name begins with "full" is the host executable.
std::string applyHostFileRule(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.size() < 4 || base.compare(0, 4, "full") != 0) return name;
  return slash == std::string::npos ? std::string(kHostName)
                                    : name.substr(0, slash + 1) + std::string(kHostName);
}

bool isInside(const std::string& path, const std::string& root) {
  if (path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         (root == "/" || path[root.size()] == '/');
}

// mkdir -p with `bits` for every directory made; failures are left to the
// file entries inside, which then cannot be created.
void makeDirectories(const std::string& path, mode_t bits) {
  std::string prefix;
  for (std::size_t pos = 0; pos != std::string::npos;) {
    pos = path.find('/', pos + 1);
    prefix = path.substr(0, pos);
    if (prefix.empty()) continue;
    ::mkdir(prefix.c_str(), bits);
  }
}

// Copies the opened entry into `fd`; on failure prints one line naming the
// entry or the output file.
bool copyEntry(zip_file_t* entry, const std::string& entryName, int fd, const std::string& outputPath) {
  std::vector<char> buffer(kCopyChunk);
  while (true) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      printErr("failed to read file " + entryName + ": " + zip_file_strerror(entry));
      return false;
    }
    if (n == 0) return true;
    if (const int error = writeAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        error != 0) {
      printErr("failed to write file " + outputPath + ": " + std::strerror(error));
      return false;
    }
  }
}

ZipEntry openEntry(zip_t* archive, zip_uint64_t index, const std::string& name) {
  ZipEntry entry(zip_fopen_index(archive, index, 0), zip_fclose);
  if (!entry) printErr("failed to read file " + name + ": " + zip_strerror(archive));
  return entry;
}

// Writes the opened entry to `path`; a copy that breaks off leaves no file.
void writeOpenedEntry(zip_file_t* entry, const std::string& name, int fd, const std::string& path) {
  const bool copied = copyEntry(entry, name, fd, path);
  ::close(fd);
  if (!copied) ::unlink(path.c_str());
}

void unpackOneEntry(zip_t* archive, const std::string& locatedPath) {
  const char* rawName = zip_get_name(archive, 0, ZIP_FL_ENC_RAW);
  const std::string name = rawName ? rawName : "";
  const EntryMode mode = entryMode(archive, 0, name);
  // The entry is opened first so that an unreadable one never truncates a
  // host that is already in place.
  ZipEntry entry = openEntry(archive, 0, name);
  if (!entry) return;
  const int fd = ::open(locatedPath.c_str(), kOutputFlags, mode.bits);
  if (fd < 0) return;  // the launch of the located path then fails
  writeOpenedEntry(entry.get(), name, fd, locatedPath);
}

void unpackEntry(zip_t* archive, zip_uint64_t index, const std::string& searchDirectory,
                 const std::string& root) {
  const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (rawName == nullptr) return;
  const std::string name = rawName;
  bool climbs = false;
  const std::string rewritten = rewriteName(name, climbs);
  if (climbs) return;
  const EntryMode mode = entryMode(archive, index, name);
  if (mode.directory) {
    const std::string path = joinPath(searchDirectory, rewritten);
    if (isInside(path, root)) makeDirectories(path, mode.bits);
    return;
  }
  const std::string path = joinPath(searchDirectory, applyHostFileRule(rewritten));
  if (!isInside(path, root)) return;
  const int fd = ::open(path.c_str(), kOutputFlags, mode.bits);
  if (fd < 0) {
    printErr("failed to create file " + path + ": " + std::strerror(errno));
    return;
  }
  ZipEntry entry = openEntry(archive, index, name);
  if (!entry) {
    ::close(fd);
    ::unlink(path.c_str());  // no empty stand-in for what could not be read
    return;
  }
  writeOpenedEntry(entry.get(), name, fd, path);
}

}  // namespace

std::string unpackHostArchive(std::string_view archive, const std::string& locatedPath,
                              const std::string& searchDirectory) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = archive.empty() ? nullptr
                                         : zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (opened == nullptr) {
    const std::string reason = archive.empty() ? "the archive is empty" : zip_error_strerror(&error);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    printErr("failed to download uihost: the archive cannot be read: " + reason);
    return locatedPath;
  }
  zip_error_fini(&error);
  ZipArchive zip(opened, zip_discard);

  const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
  if (entries == 1) {
    unpackOneEntry(zip.get(), locatedPath);
    return locatedPath;
  }
  const std::string root = joinPath(searchDirectory, std::string(kHostName));
  for (zip_int64_t i = 0; i < entries; ++i) {
    unpackEntry(zip.get(), static_cast<zip_uint64_t>(i), searchDirectory, root);
  }
  return joinPath(root, std::string(kHostName));
}

}  // namespace vorn
