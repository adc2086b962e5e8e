// Deeply nested bodies never crash the host. Nesting up to the program's own
// limit (512 levels) reaches the call's argument checks; deeper nesting is
// refused before anything is parsed, traced or converted; with tracing on
// and off alike. Each refusal is answered null with one clean line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// SetText on `label` whose argument nests so that the whole body is
/// `depth` levels deep.
std::string nestedSetText(std::uint64_t label, std::size_t depth) {
  const std::size_t inner = depth - 1;
  return "[\"\"," + std::to_string(label) + ",\"widgets.QLabel\",\"SetText\"," + std::string(inner, '[') +
         std::string(inner, ']') + "]";
}

TEST(HostNestingTest, NestingBeyond512LevelsIsRefusedWithTracingOnAndOff) {
  struct Row {
    std::size_t depth;
    bool refusedForDepth;
  };
  const std::vector<Row> rows = {{64, false}, {512, false}, {513, true}, {300000, true}};
  for (const bool tracing : {false, true}) {
    SCOPED_TRACE(tracing ? "tracing on" : "tracing off");
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("uihost-nesting-trace-" + std::to_string(::getpid()))).string();
    std::filesystem::remove(trace);
    ASSERT_TRUE(waitForPort8000Free());
    HostChild host(tracing ? std::vector<std::string>{"UIHOST_TRACE=" + trace} : std::vector<std::string>{});
    ASSERT_TRUE(host.waitUntilListening());
    const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"kept", nullptr, 0})), "widgets.QLabel");

    for (const Row& row : rows) {
      SCOPED_TRACE("depth " + std::to_string(row.depth));
      const auto before = host.settledErrorLineCount();
      const auto reply = postToPort8000("/syncCallIntoLocal", nestedSetText(label, row.depth));
      ASSERT_TRUE(reply.has_value()) << "the host died";
      EXPECT_EQ(reply->status, 200);
      EXPECT_EQ(reply->body, "null");
      host.waitForErrorLine(before, [](const std::string&) { return true; });
      const auto lines = host.settledErrorLinesFrom(before, std::chrono::milliseconds(120));
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
      const bool saysDepth = lines[0].find("nests deeper than 512 levels") != std::string::npos;
      EXPECT_EQ(saysDepth, row.refusedForDepth) << lines[0];
      if (!row.refusedForDepth) {
        EXPECT_NE(lines[0].find("SetText on widgets.QLabel"), std::string::npos) << "reached the argument check";
      }
    }
    EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "kept") << "the host serves on";

    if (tracing) {
      // One line per call: bodies that were parsed appear as they came,
      // refused ones as text.
      std::istringstream lines(readFile(trace));
      std::vector<json> traced;
      for (std::string line; std::getline(lines, line);) {
        traced.push_back(json::parse(line, nullptr, false));
        ASSERT_FALSE(traced.back().is_discarded()) << line.substr(0, 200);
      }
      ASSERT_EQ(traced.size(), rows.size() + 2);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& recorded = traced[i + 1]["call"];
        if (rows[i].refusedForDepth) {
          ASSERT_TRUE(recorded.is_string());
          EXPECT_EQ(recorded.get<std::string>().size(), nestedSetText(label, rows[i].depth).size());
        } else {
          EXPECT_TRUE(recorded.is_array() && recorded.size() == 5 && recorded[3] == "SetText");
        }
      }
    }
    expectNoSanitizerReports(host);
    std::filesystem::remove(trace);
  }
}

}  // namespace
}  // namespace vorn::test
