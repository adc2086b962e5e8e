#include "transport/host_link.h"

#include "transport/post_to_host.h"

namespace vorn {
namespace {

class HttpHostLink final : public HostLink {
 public:
  std::string post(std::string_view endpoint, std::string_view body) override {
    return postToHost(endpoint, body);
  }
};

}  // namespace

HostLink& httpHostLink() {
  static HttpHostLink* link = new HttpHostLink;  // never destroyed: detached threads post late
  return *link;
}

}  // namespace vorn
