#include "launch/host_download.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <string_view>

#include "launch/archive_unpack.h"
#include "launch/sha256.h"
#include "vorn/console.h"
#include "vorn/status.h"

namespace vorn {
namespace {

constexpr std::size_t kReadSize = 5120;
constexpr long kMaxRedirects = 10;
// Reserving the declared length avoids regrowing a large body; a length
// beyond this is not trusted enough to allocate up front.
constexpr curl_off_t kMaxReserve = 256L * 1024 * 1024;

std::string& caFileOverride() {
  static std::string path;
  return path;
}

// What one GET brought in, with the progress state of its body reads.
struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  long long received = 0;  // bytes received so far
  long long reads = 0;     // reads made so far; the next read's number
  bool responseHeadersDone = false;
};

void reportProgress(const Transfer& transfer) {
  curl_off_t declared = -1;
  if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK) {
    declared = -1;
  }
  const curl_off_t divisor = declared / 100;
  if (divisor <= 0) {
    // No usable length: a percentage would divide by zero.
    printOut("downloading uihost => " + std::to_string(transfer.received) + " bytes");
    return;
  }
  printOut("downloading uihost => " + std::to_string(transfer.received / divisor) + "%");
}

// One read of the body: counted, appended, reported on every 100th.
void takeRead(Transfer& transfer, const char* data, std::size_t size) {
  transfer.body.append(data, size);
  transfer.received += static_cast<long long>(size);
  if (transfer.reads % 100 == 0) reportProgress(transfer);
  ++transfer.reads;
}

std::size_t onBody(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.body.empty()) {
    curl_off_t declared = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0 && declared <= kMaxReserve) transfer.body.reserve(static_cast<std::size_t>(declared));
  }
  // libcurl delivers at most the buffer size; larger deliveries would still
  // be counted as reads of 5120 bytes each.
  for (std::size_t offset = 0; offset < size; offset += kReadSize) {
    takeRead(transfer, data + offset, std::min(kReadSize, size - offset));
  }
  return size;
}

// Notes when the headers of a final (non-redirect) response have arrived, so
// that a later failure counts as a broken body rather than as no response.
std::size_t onHeader(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer.responseHeadersDone = false;
  } else if (line == "\r\n" || line == "\n") {
    char* redirect = nullptr;
    curl_easy_getinfo(transfer.curl, CURLINFO_REDIRECT_URL, &redirect);
    transfer.responseHeadersDone = redirect == nullptr;  // a followed redirect is no answer yet
  }
  return size;
}

void ensureCurlInitialised() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// GETs `url` into `*body`. Fails only when no response arrived (or a
// redirect loop); a body that broke off after the headers is what arrived,
// left to the digest check.
Status fetch(const std::string& url, std::string* body) {
  ensureCurlInitialised();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Status::unavailable("cannot create an HTTP client");
  Transfer transfer;
  transfer.curl = curl.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFileOverride().empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFileOverride().c_str());
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kReadSize));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) {
    // The read that finds the end of the data: counted like any other, and
    // reported once more whatever its number.
    takeRead(transfer, nullptr, 0);
    reportProgress(transfer);
  }
  *body = std::move(transfer.body);
  if (code == CURLE_OK) return Status();
  // The body broke off: what arrived goes on to the digest check, which
  // refuses it.
  if (transfer.responseHeadersDone && code != CURLE_TOO_MANY_REDIRECTS) return Status();
  return Status::unavailable(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
}

// Fetches the archive and checks its digest; an empty expected digest
// refuses everything.
Status fetchVerified(const std::string& url, const std::string& expectedDigest, std::string* archive) {
  if (Status fetched = fetch(url, archive); !fetched.ok()) return fetched;
  const std::string digest = sha256Hex(*archive);
  const std::string expected = lowercase(expectedDigest);
  if (expected.empty() || digest != expected) {
    return Status::refused("archive digest " + digest + " does not match the expected digest " +
                           (expected.empty() ? "(none set)" : expected));
  }
  return Status();
}

}  // namespace

std::string downloadHost(const std::string& locatedPath, const std::string& searchDirectory,
                         const HostSettings& settings) {
  const std::string url = settings.downloadUrl.empty() ? defaultDownloadUrl() : settings.downloadUrl;
  std::string archive;
  if (const Status verified = fetchVerified(url, settings.downloadDigest, &archive); !verified.ok()) {
    printErr("failed to download uihost: " + verified.message());
    return locatedPath;
  }
  return unpackHostArchive(archive, locatedPath, searchDirectory);
}

namespace seams {
void setDownloadCaFile(std::string path) { caFileOverride() = std::move(path); }
}  // namespace seams

}  // namespace vorn
