// What the host refuses: requests a web page or a rebound DNS name could
// send, oversized bodies, and every call it cannot serve. Bad calls are
// answered null with exactly one line on standard error, which never holds
// a callback marker, and the host serves on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host_session.h"

namespace vorn::test {
namespace {

class RefusalsTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
    label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
    layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
    icon = objectOf(call(staticCall("gui.NewQIcon5", {"none.png"})), "gui.QIcon");
  }

  /// Posts `body`; expects the answer null and exactly one new, marker-free
  /// error line, which it gives back.
  std::string expectRefused(const std::string& body) {
    const auto before = host->settledErrorLineCount();
    auto reply = postToPort8000("/syncCallIntoLocal", body);
    EXPECT_TRUE(reply.has_value());
    if (reply) {
      EXPECT_EQ(reply->body, "null");
    }
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    auto lines = host->settledErrorLinesFrom(before, std::chrono::milliseconds(120));
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("sync:"), std::string::npos) << lines[0];
    return lines[0];
  }

  std::uint64_t window = 0, label = 0, layout = 0, icon = 0;
};

TEST_F(RefusalsTest, RefusesForeignOriginsHostsAndOversizedBodies) {
  const std::string body = staticCall("core.QCoreApplication_Instance").dump();
  auto withOrigin = postToPort8000("/syncCallIntoLocal", body, {{"Origin", "http://127.0.0.1:8000"}});
  ASSERT_TRUE(withOrigin.has_value());
  EXPECT_EQ(withOrigin->status, 403);
  auto rebound = postToPort8000("/syncCallIntoLocal", body, {{"Host", "attacker.example:8000"}});
  ASSERT_TRUE(rebound.has_value());
  EXPECT_EQ(rebound->status, 403);
  auto otherPort = postToPort8000("/syncCallIntoLocal", body, {{"Host", "127.0.0.1:80"}});
  ASSERT_TRUE(otherPort.has_value());
  EXPECT_EQ(otherPort->status, 403);

  auto byName = postToPort8000("/syncCallIntoLocal", body, {{"Host", "localhost:8000"}});
  ASSERT_TRUE(byName.has_value());
  EXPECT_EQ(byName->status, 200);
  EXPECT_NE(byName->body.find("core.QCoreApplication"), std::string::npos);

  auto huge = postToPort8000("/syncCallIntoLocal", std::string(17u * 1024 * 1024, ' '));
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->status, 413);
}

TEST_F(RefusalsTest, AnswersNullWithOneCleanLineForEveryCallItCannotServe) {
  const json W = "widgets.QMainWindow";
  const std::string bodies[] = {
      "not json",
      "[\"\",\"\",\"core.QCoreApplication_Instance\"",
      "{}",
      "[]",
      "[\"\",\"\",\"widgets.NewQThing\",\"\"]",                     // unknown operation
      "[\"\",\"7\",\"widgets.QWidget\",\"Show\"]",                   // handle as text
      "[\"\",-1,\"widgets.QWidget\",\"Show\"]",
      "[\"\",1e300,\"widgets.QWidget\",\"Show\"]",
      "[\"\",999999,\"widgets.QWidget\",\"Show\"]",                  // unknown handle
      methodCall(window, "widgets.QNoSuchClass", "Show").dump(),
      methodCall(window, "core.QMainWindow", "Show").dump(),         // wrong module
      methodCall(window, "widgets.QMainWindow", "NoSuchMethod").dump(),
      methodCall(window, "widgets.QMainWindow", "SetWindowTitle").dump(),           // too few
      methodCall(window, "widgets.QMainWindow", "SetWindowTitle", {"a", "b"}).dump(),  // too many
      methodCall(window, "widgets.QMainWindow", "SetWindowTitle", {5}).dump(),      // wrong kind
      methodCall(window, "widgets.QMainWindow", "SetFixedWidth", {2.5}).dump(),
      methodCall(window, "widgets.QMainWindow", "SetFixedWidth", {1e12}).dump(),
      methodCall(window, "widgets.QMainWindow", "SetCentralWidget", {nullptr}).dump(),
      methodCall(window, "widgets.QMainWindow", "SetCentralWidget", {reference(window, "widgets.QMainWindow")}).dump(),
      methodCall(window, "widgets.QMainWindow", "SetCentralWidget", {reference(layout, "widgets.QVBoxLayout")}).dump(),
      methodCall(window, "widgets.QMainWindow", "SetCentralWidget", {reference(label, "widgets.QPushButton")}).dump(),
      methodCall(label, "widgets.QPushButton", "Show").dump(),       // not that class
      methodCall(label, "widgets.QMainWindow", "MenuBar").dump(),
      methodCall(icon, "widgets.QWidget", "Show").dump(),            // a value is no widget
      methodCall(icon, "gui.QIcon", "Pixmap2", {64, 64, 9, 1}).dump(),  // no such mode
      methodCall(icon, "gui.QIcon", "Pixmap2", {100000, 100000, 0, 1}).dump(),
      methodCall(label, "widgets.QLabel", "SetPixmap", {reference(icon, "gui.QPixmap")}).dump(),
      methodCall(layout, "widgets.QVBoxLayout", "AddLayout", {reference(layout, "widgets.QVBoxLayout"), 0}).dump(),
      methodCall(label, "widgets.QLabel", "SetWordWrap", {1}).dump(),  // bool wants true/false
      staticCall("widgets.NewQLabel2", {"x", reference(layout, "widgets.QVBoxLayout"), 0}).dump(),
      staticCall("widgets.NewQPushButton2", {"x", nullptr, 0}).dump(),
      "[\"___return\",5]",
      "[\"___return\",\"\"]",                                          // nobody waits
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    expectRefused(body);
  }

  // Text the program would take for a callback line is defused.
  const std::string line = expectRefused(
      methodCall(label, "widgets.QLabel", "async:[1,\"ConnectClicked\",false]\nsync:[2]").dump());
  EXPECT_NE(line.find("async;[1"), std::string::npos) << line;

  // So is Qt's own warning text, which may quote the program's strings.
  ASSERT_EQ(call(methodCall(window, "widgets.QMainWindow", "SetObjectName", {"async:[1,\"x\",true]"})), nullptr);
  const auto second = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto central = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(central, "widgets.QWidget", "SetObjectName", {"sync:[1]"})), nullptr);
  ASSERT_EQ(call(methodCall(central, "widgets.QWidget", "SetLayout", {reference(layout, "widgets.QVBoxLayout")})), nullptr);
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(central, "widgets.QWidget", "SetLayout", {reference(second, "widgets.QVBoxLayout")})), nullptr);
  auto warnings = host->settledErrorLinesFrom(before);
  ASSERT_FALSE(warnings.empty()) << "Qt warns about a second layout";
  for (const auto& warning : warnings) {
    EXPECT_EQ(warning.rfind("uihost: qt: ", 0), 0u) << warning;
    EXPECT_EQ(warning.find("sync:"), std::string::npos) << warning;
  }

  // After all of it the host still serves.
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "x");
}

}  // namespace
}  // namespace vorn::test
