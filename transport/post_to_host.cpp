#include "transport/post_to_host.h"

#include <mutex>

#include "vorn/console.h"
#include "base/host_token.h"
#include "transport/http_client.h"

namespace vorn {
namespace {

struct BaseUrl {
  std::mutex mutex;
  std::string text = "http://127.0.0.1:8000/";
};

BaseUrl& baseUrl() {
  static BaseUrl* instance = new BaseUrl;  // never destroyed: detached threads post late
  return *instance;
}

std::string addressOf(std::string_view endpoint) {
  std::string address;
  {
    std::lock_guard<std::mutex> lock(baseUrl().mutex);
    address = baseUrl().text;
  }
  address += endpoint;
  return address;
}

}  // namespace

std::string postToHost(std::string_view endpoint, std::string_view body) {
  std::string answer;
  if (const Status exchanged = httpPost(addressOf(endpoint), body, &answer, hostAuthorizationHeader());
      !exchanged.ok()) {
    std::string line = "httpRequest error: ";
    line += body;
    line += " -> ";
    line += exchanged.message();
    printOut(line);
  }
  return answer;
}

// Test seams, declared in toolkit/test_seams.h.
namespace seams {

void setHostBaseUrl(std::string url) {
  std::lock_guard<std::mutex> lock(baseUrl().mutex);
  baseUrl().text = std::move(url);
}

void closeIdleHostConnections() { closeIdleHttpConnections(); }

}  // namespace seams
}  // namespace vorn
