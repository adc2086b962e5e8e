#include "transport/http_client.h"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "transport/curl_poll_loop.h"

namespace vorn {
namespace {

constexpr const char* kUserAgent = "vorn-qt-example/1.0";
// Idle handles beyond this many are closed on release instead of kept.
constexpr std::size_t kMaxIdleHandles = 64;

void initCurlOnce() {
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialised;
}

// The share object holds the DNS cache. Its lock callbacks use one mutex per
// kind of shared data, as libcurl asks.
struct Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void* user) {
  static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

// Never destroyed: detached callback threads may still post while the
// process ends.
Share& share() {
  static Share* instance = [] {
    initCurlOnce();
    auto* s = new Share;
    s->handle = curl_share_init();
    curl_share_setopt(s->handle, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(s->handle, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(s->handle, CURLSHOPT_USERDATA, s);
    curl_share_setopt(s->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    return s;
  }();
  return *instance;
}

// Where the write callback puts an answer's bytes.
struct AnswerSink {
  std::string* body;
  bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  const size_t bytes = size * count;
  auto* sink = static_cast<AnswerSink*>(user);
  if (bytes > kMaxAnswerBytes - sink->body->size()) {
    sink->tooLarge = true;
    return 0;  // ends the transfer; the connection is not reused
  }
  try {
    sink->body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;  // makes libcurl end the transfer with a write error
  }
  return bytes;
}

// Appends `line` to `list`; on failure frees the list and gives nullptr.
curl_slist* appendOrFree(curl_slist* list, const char* line) {
  curl_slist* longer = curl_slist_append(list, line);
  if (longer == nullptr) curl_slist_free_all(list);
  return longer;
}

// One easy handle with everything that is the same for every request, and
// the loop that runs its transfers and keeps its connection.
struct PooledHandle {
  CurlPollLoop loop;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string authorization;  // the Authorization line that `headers` holds, if any
  std::string url;  // the address last set, to skip re-parsing it
  char errorBuffer[CURL_ERROR_SIZE] = {};

  PooledHandle() {
    if (!loop.valid()) return;
    easy = curl_easy_init();
    if (easy == nullptr) return;
    setHeaders({});
    curl_easy_setopt(easy, CURLOPT_SHARE, share().handle);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  }
  // Builds the request's own headers, with `authorizationLine` when it is
  // not empty. Gives false when libcurl could not make the list.
  bool setHeaders(const std::string& authorizationLine) {
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: text");
    // An empty "Expect:" keeps libcurl from waiting for "100 Continue" on
    // bodies over 1 KiB.
    if (list != nullptr) list = appendOrFree(list, "Expect:");
    if (list != nullptr && !authorizationLine.empty()) list = appendOrFree(list, authorizationLine.c_str());
    if (list == nullptr) return false;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(headers);
    headers = list;
    authorization = authorizationLine;
    return true;
  }
  ~PooledHandle() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;
};

struct HandlePool {
  std::mutex mutex;
  std::vector<std::unique_ptr<PooledHandle>> idle;
};

HandlePool& pool() {
  static HandlePool* instance = new HandlePool;  // never destroyed, see share()
  return *instance;
}

std::unique_ptr<PooledHandle> acquireHandle() {
  {
    std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().idle.empty()) {
      std::unique_ptr<PooledHandle> handle = std::move(pool().idle.back());
      pool().idle.pop_back();
      return handle;
    }
  }
  return std::make_unique<PooledHandle>();
}

void releaseHandle(std::unique_ptr<PooledHandle> handle) {
  std::lock_guard<std::mutex> lock(pool().mutex);
  if (pool().idle.size() < kMaxIdleHandles) pool().idle.push_back(std::move(handle));
  // else: the handle and its connection close when `handle` goes out of scope
}

std::string errorText(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  std::string_view more(detail);
  while (!more.empty() && (more.back() == '\n' || more.back() == '\r')) more.remove_suffix(1);
  if (!more.empty()) {
    text += ": ";
    text += more;
  }
  return text;
}

}  // namespace

Status httpPost(const std::string& url, std::string_view body, HttpAnswer* answer,
                const std::string& authorization) {
  answer->status = 0;
  answer->body.clear();
  std::unique_ptr<PooledHandle> handle = acquireHandle();
  if (handle->easy == nullptr) return Status::unavailable("cannot create an HTTP handle");
  if (handle->authorization != authorization && !handle->setHeaders(authorization)) {
    // Sending without the header would only be refused; say why instead.
    releaseHandle(std::move(handle));
    return Status::unavailable("cannot build the request's headers");
  }
  CURL* easy = handle->easy;
  if (handle->url != url) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    handle->url = url;
  }
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
  AnswerSink sink{&answer->body};
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  handle->errorBuffer[0] = '\0';

  const CURLcode code = handle->loop.perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  Status outcome;
  if (code != CURLE_OK && status <= 0) outcome = Status::unavailable(errorText(code, handle->errorBuffer));
  if (sink.tooLarge) {
    std::string().swap(answer->body);  // give the memory back at once
    outcome = Status::tooLarge("the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes");
  }
  // The body pointer must not outlive this call.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  releaseHandle(std::move(handle));
  if (outcome.ok()) {
    answer->status = status;
  } else {
    answer->body.clear();
  }
  return outcome;
}

void closeIdleHttpConnections() {
  std::vector<std::unique_ptr<PooledHandle>> closing;
  {
    std::lock_guard<std::mutex> lock(pool().mutex);
    closing.swap(pool().idle);
  }
  // The handles, and their connections, close here, outside the lock.
}

}  // namespace vorn
