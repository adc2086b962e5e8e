// How the host asks the program for a connected callable: nested in the
// answer of the call that made the signal fire (BlockRequest, continued by a
// ReturnMessage whose request carries the interrupted call's answer), or as
// an "async:" line on standard error when no call caused it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "host_session.h"
#include "support/loopback.h"

namespace vorn::test {
namespace {

const json kReturn = json::array({"___return", ""});

/// The payload a BlockRequest carries, decoded; null when `answer` is none.
json blockedPayload(const json& answer) {
  if (!answer.is_array() || answer.size() != 2 || answer[0] != "___block" || !answer[1].is_string()) {
    return nullptr;
  }
  return json::parse(answer[1].get<std::string>(), nullptr, false);
}

/// One kept-alive connection to the host, as the program's own: a call, and
/// the ReturnMessage of each BlockRequest it is answered with, go on it in
/// turn.
class KeptConnection {
 public:
  KeptConnection() : fd_(connectToLoopback(8000, std::chrono::seconds(10))) {}
  ~KeptConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  /// Sends `message` and reads its answer; a string "<no answer>" when none
  /// came within ten seconds.
  json call(const json& message) {
    const std::string body = message.dump();
    const std::string request = "POST /syncCallIntoLocal HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n" + testTokenHeader() +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (fd_ < 0 || !sendAll(fd_, request)) return "<no answer>";
    for (;;) {
      const auto end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const auto field = buffer_.find("Content-Length: ");
        const std::size_t length = field < end ? std::stoul(buffer_.substr(field + 16)) : 0;
        if (buffer_.size() >= end + 4 + length) {
          const std::string answer = buffer_.substr(end + 4, length);
          buffer_.erase(0, end + 4 + length);
          json parsed = json::parse(answer, nullptr, false);
          return parsed.is_discarded() ? json(answer) : parsed;
        }
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return "<no answer>";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

class CallbackDeliveryTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
    label = objectOf(call(staticCall("widgets.NewQLabel2", {"Clicked: 0", reference(window, W), 0})), "widgets.QLabel");
    button = newButton("Click Me!");
    call(methodCall(window, W, "Show"));
  }
  std::uint64_t newButton(const std::string& text) {
    return objectOf(call(staticCall("widgets.NewQPushButton2", {text, reference(window, W)})), B);
  }
  json connectClicked(std::uint64_t handle, const std::string& marker = "___REMOTE_CALLBACK___") {
    return call(methodCall(handle, B, "ConnectClicked", {marker}));
  }

  const std::string W = "widgets.QMainWindow";
  const std::string B = "widgets.QPushButton";
  std::uint64_t window = 0, label = 0, button = 0;
};

TEST_F(CallbackDeliveryTest, AClickCallAnswersWithABlockRequestAndTheReturnCarriesTheClickAnswer) {
  ASSERT_EQ(connectClicked(button), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(button, B, "Click"))), json({button, "ConnectClicked", false}));

  // The host goes on serving while the click waits: this is what the
  // program's handler does before it returns.
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "SetText", {"Clicked: 1"})), nullptr);
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "Clicked: 1");
  EXPECT_EQ(call(kReturn), nullptr) << "the click's own answer, on the return's request";

  // The checked argument follows the button's state.
  ASSERT_EQ(call(methodCall(button, B, "SetCheckable", {true})), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(button, B, "Click"))), json({button, "ConnectClicked", true}));
  EXPECT_EQ(call(kReturn), nullptr);

  // Connecting again keeps one connection: one request per click.
  ASSERT_EQ(connectClicked(button), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(button, B, "Click"))), json({button, "ConnectClicked", false}));
  EXPECT_EQ(call(kReturn), nullptr);

  // An unconnected button clicks without asking anything.
  const auto plain = newButton("plain");
  EXPECT_EQ(call(methodCall(plain, B, "Click")), nullptr);
}

TEST_F(CallbackDeliveryTest, TriggeredActionsAndNestedClicksReturnInStackOrder) {
  const auto bar = objectOf(call(methodCall(window, W, "MenuBar")), "widgets.QMenuBar");
  const auto menu = objectOf(call(methodCall(bar, "widgets.QMenuBar", "AddMenu2", {"&File"})), "widgets.QMenu");
  const auto open = objectOf(call(methodCall(menu, "widgets.QMenu", "AddAction", {"&Open"})), "widgets.QAction");
  ASSERT_EQ(call(methodCall(open, "widgets.QAction", "ConnectTriggered", {"___REMOTE_CALLBACK___"})), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(open, "widgets.QAction", "Trigger"))), json({open, "ConnectTriggered", false}));

  // While the trigger waits, a click inside its callable waits too; the
  // first return continues the innermost (the click), the second the trigger.
  ASSERT_EQ(connectClicked(button), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(button, B, "Click"))), json({button, "ConnectClicked", false}));
  EXPECT_EQ(call(kReturn), nullptr);
  EXPECT_EQ(call(kReturn), nullptr);

  // No call waits any more: a stray return is refused.
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(kReturn), nullptr);
  auto lines = host->settledErrorLinesFrom(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no call waits"), std::string::npos) << lines[0];
}

TEST_F(CallbackDeliveryTest, TheCloseClickDuringAPendingExecAcceptsTheDialogInsideTheClick) {
  const std::string D = "widgets.QDialog";
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(window, W), 0})), D);
  const auto close = objectOf(call(staticCall("widgets.NewQPushButton2", {"Close", reference(dialog, D)})), B);
  ASSERT_EQ(connectClicked(close), nullptr);
  auto exec = std::async(std::launch::async, [&] { return call(methodCall(dialog, D, "Exec")); });
  ASSERT_EQ(exec.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

  EXPECT_EQ(blockedPayload(call(methodCall(close, B, "Click"))), json({close, "ConnectClicked", false}));
  EXPECT_EQ(call(methodCall(dialog, D, "Accept")), nullptr);  // the Close handler
  ASSERT_EQ(exec.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(exec.get(), 1);
  EXPECT_EQ(call(kReturn), nullptr);

  // A dialog shown again runs again; a rejected one answers 0.
  auto again = std::async(std::launch::async, [&] { return call(methodCall(dialog, D, "Exec")); });
  ASSERT_EQ(again.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(call(methodCall(dialog, D, "Reject")), nullptr);
  ASSERT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(again.get(), 0);
}

TEST_F(CallbackDeliveryTest, ASignalNoCallCausedGoesOutAsAnAsyncLine) {
  ASSERT_EQ(connectClicked(button), nullptr);
  const auto other = newButton("other");
  ASSERT_EQ(connectClicked(other, "first:custom:third"), nullptr);
  const auto before = host->settledErrorLineCount();

  // animateClick presses now and releases from a timer, after the call has
  // been answered: the same situation as a click of the user's.
  EXPECT_EQ(call(methodCall(button, B, "AnimateClick", {10})), nullptr);
  auto line = host->waitForErrorLine(before, [](const std::string& l) { return l.find("sync:") != std::string::npos; });
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "async:" + json({button, "ConnectClicked", false}).dump());

  const auto next = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(other, B, "AnimateClick", {10})), nullptr);
  line = host->waitForErrorLine(next, [](const std::string& l) { return l.find("sync:") != std::string::npos; });
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "async:" + json({other, "custom", false}).dump()) << "key taken from the marker";

  // The program answers on the async endpoint; the host takes it and drops it.
  auto reply = postToPort8000("/asyncCallIntoRemoteResponse", "");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
}

// A handler whose calls make its own signal fire again nests one level per
// round; beyond the limit the nested call is refused with one line, and the
// levels below unwind as their returns arrive.
TEST_F(CallbackDeliveryTest, CallsNestedBeyondTheLimitAreRefusedAndTheRestUnwind) {
  ASSERT_EQ(connectClicked(button), nullptr);
  const int limit = 64;
  for (int level = 1; level <= limit; ++level) {
    ASSERT_EQ(blockedPayload(call(methodCall(button, B, "Click"))), json({button, "ConnectClicked", false}))
        << "level " << level;
  }
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(button, B, "Click")), nullptr) << "the call beyond the limit is not served";
  const auto lines = host->settledErrorLinesFrom(before, std::chrono::milliseconds(150));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Click on widgets.QPushButton " + std::to_string(button) +
                          ": calls nest deeper than 64 levels"),
            std::string::npos)
      << lines[0];
  for (int level = limit; level >= 1; --level) {
    EXPECT_EQ(call(kReturn), nullptr) << "level " << level << " answers its Click";
  }
  EXPECT_EQ(call(kReturn), nullptr) << "no call waits any more";
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "Clicked: 0") << "the host serves on";
}

// A static message box runs Qt's own modal loop inside its call; a timer
// whose timeout the program follows fires in that loop, and each timeout asks
// through the box's call, for as long as the box stays open. The program
// answers each on the connection that asked, as its own link does. Every
// return is served, other connections too, however many come, and the box
// closed through another connection ends the call.
TEST_F(CallbackDeliveryTest, ATimerFiringWhileAStaticMessageBoxIsOpenIsFollowedUntilTheBoxCloses) {
  const std::string T = "core.QTimer";
  // Many rounds at 0 ms: a fault that loses the host's serving only now and
  // then (a race between a return's arrival and the next read) shows within
  // a few thousand.
  struct Case {
    int interval;   // ms
    int callbacks;  // answered before the box is closed
  };
  for (const Case c : {Case{0, 20000}, Case{100, 15}}) {
    SCOPED_TRACE("a " + std::to_string(c.interval) + " ms timer");
    const auto timer = objectOf(call(staticCall("core.NewQTimer", {nullptr})), T);
    ASSERT_EQ(call(methodCall(timer, T, "ConnectTimeout", {"___REMOTE_CALLBACK___"})), nullptr);
    ASSERT_EQ(call(methodCall(timer, T, "Start", {c.interval})), nullptr);
    const json timeout = json({timer, "ConnectTimeout"});
    KeptConnection program;
    ASSERT_EQ(blockedPayload(program.call(staticCall("widgets.QMessageBox_Information",
                                                     {reference(window, W), "Title", "Text", 1024, 0}))),
              timeout);
    for (int n = 1; n < c.callbacks; ++n) {
      ASSERT_EQ(blockedPayload(program.call(kReturn)), timeout) << "return " << n << " is served";
      if (n % 1000 == 0) {
        EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "Clicked: 0") << "another connection";
      }
    }

    // Closed while a timeout waits for its return: the call ends once it has
    // come (the timer may fire once more before the box's loop has ended).
    const json modal = call(staticCall("widgets.QApplication_ActiveModalWidget"));
    ASSERT_TRUE(modal.is_object()) << modal.dump();
    EXPECT_EQ(call(methodCall(modal["___pointer"].get<std::uint64_t>(), modal["___className"].get<std::string>(),
                              "Hide")),
              nullptr);
    json answer = program.call(kReturn);
    for (int more = 0; more < 3 && blockedPayload(answer) == timeout; ++more) answer = program.call(kReturn);
    EXPECT_TRUE(answer.is_number_integer()) << "the box's own answer: " << answer.dump();
    EXPECT_EQ(call(methodCall(timer, T, "Stop")), nullptr);
    EXPECT_EQ(call(staticCall("widgets.QApplication_ActiveModalWidget")), nullptr);
  }
}

}  // namespace
}  // namespace vorn::test
