#include "transport/post_to_host.h"

#include <array>
#include <mutex>
#include <string>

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

/// The statuses with which our host turns a request away unserved: 401 (no
/// or another launch token), 403 (a web page's request, a foreign Host), 413
/// (a body over its limit), 431 (a header over its limit) and 503 (no free
/// connection). Whatever body they carry is the host's, not the call's.
struct Refusal {
  long status;
  const char* reason;
};
constexpr std::array<Refusal, 5> kHostRefusals = {{
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {413, "Payload Too Large"},
    {431, "Request Header Fields Too Large"},
    {503, "Service Unavailable"},
}};

/// "HTTP 503 Service Unavailable" for a refusal; empty for any other status.
std::string refusalText(long status) {
  for (const Refusal& refusal : kHostRefusals) {
    if (refusal.status == status) return "HTTP " + std::to_string(status) + " " + refusal.reason;
  }
  return {};
}

}  // namespace

std::string postToHost(std::string_view endpoint, std::string_view body) {
  HttpAnswer answer;
  Status exchanged = httpPost(addressOf(endpoint), body, &answer, hostAuthorizationHeader());
  if (exchanged.ok()) {
    if (std::string refused = refusalText(answer.status); !refused.empty()) {
      exchanged = Status::refused(std::move(refused));
      answer.body.clear();
    }
  }
  if (!exchanged.ok()) {
    std::string line = "httpRequest error: ";
    line += body;
    line += " -> ";
    line += exchanged.message();
    printOut(line);
  }
  return std::move(answer.body);
}

namespace seams {

void setHostBaseUrl(std::string url) {
  std::lock_guard<std::mutex> lock(baseUrl().mutex);
  baseUrl().text = std::move(url);
}

void closeIdleHostConnections() { closeIdleHttpConnections(); }

}  // namespace seams
}  // namespace vorn
