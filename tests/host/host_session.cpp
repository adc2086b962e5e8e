/*
 * Builds the JSON messages that tests send to the host, sends them through callHostText and checks
 * what comes back. A test goes from staticCall or methodCall to call, and from there to objectOf
 * when it needs the handle for its next message. SetUp starts one host per test; TearDown reads
 * its error lines before ending it.
 */
#include "host_session.h"

#include <iostream>

namespace vorn::test {

json staticCall(const std::string& operation, json args) {
  json message = json::array({"", "", operation, ""});
  for (auto& a : args) message.push_back(a);
  return message;
}

json methodCall(std::uint64_t handle, const std::string& className, const std::string& method,
                json args) {
  json message = json::array({"", handle, className, method});
  for (auto& a : args) message.push_back(a);
  return message;
}

json reference(std::uint64_t handle, const std::string& className) {
  return {{"___className", className}, {"___pointer", handle}};
}

json call(const json& message) {
  const std::string text = callHostText(message.dump());
  // The third argument turns exceptions off: text that is no JSON, such as "<no answer>", comes
  // back as a JSON string.
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_discarded() ? json(text) : parsed;
}

std::uint64_t objectOf(const json& answer, const std::string& className) {
  if (!answer.is_object() || !answer.contains("___pointer") || !answer["___pointer"].is_number_unsigned()) {
    ADD_FAILURE() << "expected an object reference of " << className << ", got " << answer.dump();
    return 0;
  }
  EXPECT_EQ(answer.value("___className", ""), className) << answer.dump();
  const auto handle = answer["___pointer"].get<std::uint64_t>();
  EXPECT_GE(handle, 1u);
  // 2^53, up to which a double holds each whole number exactly.
  EXPECT_LE(handle, 9007199254740992ULL);
  return handle;
}

void expectNoSanitizerReports(const HostChild& host) {
  for (const auto& line : host.errorLines()) {
    EXPECT_TRUE(line.find("Sanitizer") == std::string::npos && line.find("runtime error:") == std::string::npos)
        << "uihost reported: " << line;
  }
}

void HostSessionTest::SetUp() {
  ASSERT_TRUE(waitForPort8000Free()) << "port 8000 stays busy";
  host = std::make_unique<HostChild>();
  ASSERT_TRUE(host->waitUntilListening()) << "uihost did not start listening on 127.0.0.1:8000";
}

void HostSessionTest::TearDown() {
  if (host) expectNoSanitizerReports(*host);
  if (HasFailure() && host) {
    for (const auto& line : host->errorLines()) std::cerr << "uihost stderr: " << line << "\n";
  }
  // Kills a child that still runs, so it comes last.
  host.reset();
}

}  // namespace vorn::test
