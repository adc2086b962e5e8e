// A fixture piece for host tests: one started host and JSON helpers to build
// call messages and read answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "host_child.h"

namespace vorn::test {

using json = nlohmann::json;

/// ["", "", operation, "", args...]
json staticCall(const std::string& operation, json args = json::array());
/// ["", handle, className, method, args...]
json methodCall(std::uint64_t handle, const std::string& className, const std::string& method,
                json args = json::array());
/// {"___className": className, "___pointer": handle}
json reference(std::uint64_t handle, const std::string& className);

/// Sends `message` to /syncCallIntoLocal and parses the answer (a JSON text,
/// or a string holding what was not JSON).
json call(const json& message);

/// The handle of an ObjectReference answer of exactly `className`; adds a
/// test failure (and gives 0) otherwise.
std::uint64_t objectOf(const json& answer, const std::string& className);

/// Adds a failure for each sanitizer report (ASan, UBSan, TSan) the host
/// wrote on its standard error.
void expectNoSanitizerReports(const HostChild& host);

/// Starts the host for one test and waits until it listens.
class HostSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<HostChild> host;
};

}  // namespace vorn::test
