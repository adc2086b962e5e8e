/*
 * Posts a body to a named endpoint of the host and returns the response body. Threads share the
 * base URL under a mutex, and the tests can replace it.
 */
#include "remote/post_to_host.h"

#include <mutex>

#include "remote/console.h"
#include "remote/host_token.h"
#include "remote/http_client.h"

namespace vorn {
namespace {

struct BaseUrl {
  std::mutex mutex;
  // The closing slash is needed, because addressOf appends the endpoint name directly.
  std::string text = "http://127.0.0.1:8000/";
};

BaseUrl& baseUrl() {
  static BaseUrl* instance = new BaseUrl;  // never destroyed: detached threads post late
  return *instance;
}

std::string addressOf(std::string_view endpoint) {
  std::string address;
  {
    // Only the copy is made under the lock, so a slow exchange does not hold up other threads'
    // posts.
    std::lock_guard<std::mutex> lock(baseUrl().mutex);
    address = baseUrl().text;
  }
  address += endpoint;
  return address;
}

}  // namespace

std::string postToHost(std::string_view endpoint, std::string_view body) {
  HttpExchange exchange = httpPost(addressOf(endpoint), body, hostAuthorizationHeader());
  if (!exchange.responded) {
    std::string line = "httpRequest error: ";
    line += body;
    line += " -> ";
    line += exchange.error;
    printOut(line);
    // Callers cannot tell this from a response with an empty body.
    return {};
  }
  return std::move(exchange.body);
}

namespace testing {

void setHostBaseUrl(std::string url) {
  std::lock_guard<std::mutex> lock(baseUrl().mutex);
  baseUrl().text = std::move(url);
}

void closeIdleHostConnections() { closeIdleHttpConnections(); }

}  // namespace testing
}  // namespace vorn
