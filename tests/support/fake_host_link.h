// An in-process stand-in for the GUI host, for tests of the toolkit and the
// callbacks that need no HTTP: the toolkit's link while it lives.
//
// Each post is recorded as a RecordedRequest (method "POST", path "/" and the
// endpoint, no headers) and answered from the script (RequestScript) on the
// posting thread. Only an answer's body travels: a FakeAnswer with another
// status than 200 has no HTTP to carry it and aborts the test program (such
// tests belong with FakeHost).
#pragma once

#include <string>
#include <string_view>

#include "support/request_script.h"
#include "transport/host_link.h"

namespace vorn::test {

class FakeHostLink final : public HostLink, public RequestScript {
 public:
  /// Becomes the toolkit's link (useToolkitLink).
  FakeHostLink();
  /// Gives the toolkit back its HTTP link.
  ~FakeHostLink() override;
  FakeHostLink(const FakeHostLink&) = delete;
  FakeHostLink& operator=(const FakeHostLink&) = delete;

  std::string post(std::string_view endpoint, std::string_view body) override;
};

}  // namespace vorn::test
