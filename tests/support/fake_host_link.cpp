/*
 * Turns each post into a recorded request, passes it to the script and returns the scripted body,
 * all within the caller's own call.
 */
#include "support/fake_host_link.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/toolkit_link.h"

namespace vorn::test {

FakeHostLink::FakeHostLink() { useToolkitLink(this); }

FakeHostLink::~FakeHostLink() { useToolkitLink(nullptr); }

std::string FakeHostLink::post(std::string_view endpoint, std::string_view body) {
  RecordedRequest request;
  request.method = "POST";
  request.path = "/" + std::string(endpoint);
  request.body = std::string(body);
  // The new variable already hides the inherited answer() in its own initializer, hence the
  // explicit this.
  FakeAnswer answer = this->answer(std::move(request));
  if (answer.status != 200) {
    std::fprintf(stderr, "fake host link: status %d cannot travel in process; use FakeHost\n", answer.status);
    std::abort();
  }
  return std::move(answer.body);
}

}  // namespace vorn::test
