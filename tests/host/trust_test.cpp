// Who may drive the host. Started with a launch token (this test's own), it
// serves only requests that carry it, refuses the others with 401 before
// reading their bodies, and keeps its Origin and Host rules (403). Without a
// token it serves everyone and says so; a malformed token stops it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

// Reads the file byte for byte. A file that cannot be opened gives an empty string rather than an
// error, so a caller that searches the result for something absent must first check that it is not
// empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds the request as raw text, so a test can send any Host or Authorization it likes. `headers`
// is spliced in as it stands: it is either empty or whole lines, each ending in \r\n.
// Content-Length is counted from `body`.
std::string request(const std::string& path, const std::string& headers, const std::string& body,
                    const std::string& host = "127.0.0.1:8000") {
  return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + headers +
         "Content-Type: text\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Only makes a name, not the file. The process id keeps test processes that run at the same time
// apart.
std::string scratchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))).string();
}

TEST(HostTrustTest, OnlyRequestsWithTheLaunchTokenAreServed) {
  ASSERT_TRUE(waitForPort8000Free());
  const std::string trace = scratchFile("uihost-trust-trace");
  // The host appends to an existing trace, so a file left under the same name would upset the line
  // count below.
  std::filesystem::remove(trace);
  HostChild host({"UIHOST_TRACE=" + trace});
  ASSERT_TRUE(host.waitUntilListening());

  const std::string create = R"(["","","widgets.NewQWidget","",null,0])";
  const std::string token = testHostToken();
  std::string otherToken = token;
  // Changes only the last of the 64 digits (0 becomes 1, anything else becomes 0). The token stays
  // well formed, and a comparison that stopped short of the end would accept it.
  otherToken[63] = otherToken[63] == '0' ? '1' : '0';
  const std::string bearer = "Authorization: Bearer " + token + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // The expected codes also fix the order of the checks. A missing token gives 401 even with an
  // Origin or with a body of 17 MiB (17u << 20 bytes), so the token comes before both other rules;
  // 403 is seen only once the token is right. Port 80 is a prefix of 8000, so the Host must match
  // as a whole.
  const std::vector<Case> refused = {
      {"no token", request("/syncCallIntoLocal", "", create), 401},
      {"another token", request("/syncCallIntoLocal", "Authorization: Bearer " + otherToken + "\r\n", create), 401},
      {"a shorter token", request("/syncCallIntoLocal", "Authorization: Bearer " + token.substr(1) + "\r\n", create),
       401},
      {"the token under another scheme", request("/syncCallIntoLocal", "Authorization: Basic " + token + "\r\n", create),
       401},
      {"the token alone", request("/syncCallIntoLocal", "Authorization: " + token + "\r\n", create), 401},
      {"a callback result without token", request("/asyncCallIntoRemoteResponse", "", ""), 401},
      {"a body over 16 MiB without token", request("/syncCallIntoLocal", "", std::string(17u << 20, '[')), 401},
      {"no token, with an Origin", request("/syncCallIntoLocal", "Origin: http://example.invalid\r\n", create), 401},
      {"the token, with an Origin", request("/syncCallIntoLocal", bearer + "Origin: http://127.0.0.1:8000\r\n", create),
       403},
      {"the token, with a foreign Host", request("/syncCallIntoLocal", bearer, create, "attacker.example:8000"), 403},
      {"the token, with a Host of another port", request("/syncCallIntoLocal", bearer, create, "127.0.0.1:80"), 403},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const HttpReply reply = rawExchange(c.request);
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 401) {
      EXPECT_EQ(reply.body, "") << "401 comes with no body";
    }
  }
  // Nothing of them was served or traced: the first call served after them
  // is the only one in the trace, and it gets the first handle.
  const HttpReply served = rawExchange(request("/syncCallIntoLocal", bearer, create));
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, R"({"___className":"widgets.QWidget","___pointer":1})");
  // Also shows that localhost:8000 passes as a Host.
  const HttpReply anyCase = rawExchange(
      request("/syncCallIntoLocal", "Authorization: bearer " + token + "\r\n", create, "localhost:8000"));
  EXPECT_EQ(anyCase.status, 200) << "the scheme's letter case does not matter";
  EXPECT_EQ(rawExchange(request("/asyncCallIntoRemoteResponse", bearer, "")).status, 200);

  std::istringstream lines(readFile(trace));
  std::vector<std::string> traced;
  for (std::string line; std::getline(lines, line);) traced.push_back(line);
  // Three requests were served, but only the two widget calls leave a line; the callback result
  // leaves none.
  ASSERT_EQ(traced.size(), 2u) << readFile(trace);
  EXPECT_NE(traced[0].find("widgets.NewQWidget"), std::string::npos) << traced[0];

  // The token is gone from the host's environment, /proc's view included,
  // so nothing the host starts inherits it.
  const std::string environment = readFile("/proc/" + std::to_string(host.pid()) + "/environ");
  // An unreadable environ would come back empty, and the search for the token would then pass
  // without proving anything.
  EXPECT_FALSE(environment.empty());
  EXPECT_EQ(environment.find(token), std::string::npos);
  expectNoSanitizerReports(host);
  std::filesystem::remove(trace);
}

TEST(HostTrustTest, WithoutATokenTheHostServesEveryoneAndSaysSoOnce) {
  ASSERT_TRUE(waitForPort8000Free());
  HostChild host({}, {}, /*withToken=*/false);
  ASSERT_TRUE(host.waitUntilListening());
  const HttpReply reply = rawExchange(request("/syncCallIntoLocal", "", R"(["","","core.QCoreApplication_Instance",""])"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("core.QCoreApplication"), std::string::npos) << reply.body;
  // The Origin rule does not depend on a token being set.
  EXPECT_EQ(rawExchange(request("/syncCallIntoLocal", "Origin: http://example.invalid\r\n", "[]")).status, 403);

  const auto lines = host.settledErrorLinesFrom(0);
  std::vector<std::string> said;
  for (const auto& line : lines) {
    if (line.find("UIHOST_TOKEN") != std::string::npos) said.push_back(line);
  }
  // Two requests were made, yet the notice appears once. The assertion also guards the reads of
  // said[0] below.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("uihost: ", 0), 0u) << said[0];
  EXPECT_EQ(said[0].find("sync:"), std::string::npos) << "never a callback line: " << said[0];
  expectNoSanitizerReports(host);
}

TEST(HostTrustTest, AMalformedTokenEndsTheHostWithOneLine) {
  // An empty value counts as malformed, not as no token. The last one has the right length, 64,
  // and fails only for its capital letters.
  for (const char* token : {"", "abc", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"}) {
    SCOPED_TRACE(token);
    ASSERT_TRUE(waitForPort8000Free());
    HostChild host({std::string("UIHOST_TOKEN=") + token}, {}, /*withToken=*/false);
    // The host must end by itself, with status 1, within the time given.
    EXPECT_EQ(host.waitForExit(20s), 1);
    const auto lines = host.settledErrorLinesFrom(0);
    // Stops here on any other count, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "uihost: UIHOST_TOKEN must be 64 lowercase hexadecimal digits");
  }
}

}  // namespace
}  // namespace vorn::test
