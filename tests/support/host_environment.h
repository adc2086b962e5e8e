// How tests and benchmarks start a real uihost: offscreen, with a launch
// token of this run's own.
#pragma once

#include <string>
#include <vector>

namespace vorn::test {

/// The launch token every host started by this process gets (the same for
/// the whole run), and that its requests then carry.
const std::string& testHostToken();

/// This process's environment without QT_QPA_PLATFORM, UIHOST_TRACE and
/// UIHOST_TOKEN, then QT_QPA_PLATFORM=offscreen, UIHOST_TOKEN=testHostToken()
/// when `withToken`, then `extra` ("NAME=value").
std::vector<std::string> hostEnvironment(std::vector<std::string> extra = {}, bool withToken = true);

}  // namespace vorn::test
