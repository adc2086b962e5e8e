/*
 * Builds a child host's environment from this process's own, with one launch token created on
 * first use and then shared by later calls.
 */
#include "support/host_environment.h"

#include <stdexcept>
#include <utility>

#include "base/host_token.h"
#include "support/child_process.h"

namespace vorn::test {

const std::string& testHostToken() {
  static const std::string token = [] {
    auto made = makeHostToken();
    if (!made) throw std::runtime_error("no random bytes for a launch token");
    return *std::move(made);
  }();
  return token;
}

std::vector<std::string> hostEnvironment(std::vector<std::string> extra, bool withToken) {
  std::vector<std::string> added{"QT_QPA_PLATFORM=offscreen"};
  if (withToken) added.push_back(std::string(kHostTokenVariable) + "=" + testHostToken());
  for (auto& entry : extra) added.push_back(std::move(entry));
  // Inherited values of these names are dropped even without withToken, so the child then sees a
  // token only if extra supplies one.
  return environmentWith(added, {"QT_QPA_PLATFORM", "UIHOST_TRACE", kHostTokenVariable});
}

}  // namespace vorn::test
