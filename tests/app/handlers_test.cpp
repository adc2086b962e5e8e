// The application's handlers against an in-process stand-in for the host:
// the click counter under overlapping clicks, the panel that widens for the
// count, and the open handler's dialog run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/click_counter.h"
#include "app/count_panel.h"
#include "app/message_box.h"
#include "vorn/qt/QVBoxLayout.h"
#include "toolkit/toolkit_call.h"
#include "support/console_capture.h"
#include "support/fake_host_link.h"

namespace vorn {
namespace {

// The click, panel and dialog handlers run against a fake host whose scripted answers stand for
// the widgets, and the tests compare the messages that come out, mostly as whole bodies in order.
// A click sets the label's text and, when the count has a new number of digits, asks for the
// label's size hint, its text and the layouts' margins to decide whether the panel must widen. The
// open handler builds a dialog, limits its message by the margins and ends with "Exec". Broken,
// late and extreme answers are fed in to show that the handlers carry on.
TEST(ClickedText, IsTheCountInPlainDecimal) {
  // A million would show a digit separator, and the largest 64-bit count would show a narrowing to
  // a smaller integer.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "Clicked: 0"},
      {1, "Clicked: 1"},
      {12, "Clicked: 12"},
      {1000000, "Clicked: 1000000"},
      {std::numeric_limits<std::int64_t>::max(), "Clicked: 9223372036854775807"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(clickedText(count), text);
}

// The handles 44, 45, 47 and 48 come back as literals in the bodies below, so a change here has to
// be made there too.
const QWidget kPanel(makeProxy<qt::QWidget>(44));
const QLabel kLabel(makeProxy<qt::QLabel>(45));
const QVBoxLayout kPanelLayout(makeProxy<qt::QVBoxLayout>(47));
const QVBoxLayout kContentLayout(makeProxy<qt::QVBoxLayout>(48));

// The panel starts 100 px wide, so with margins of 36 in all a label hint of up to 64 needs no
// widening.
std::shared_ptr<CountPanel> makePanel() {
  return std::make_shared<CountPanel>(kPanel, kPanelLayout, kContentLayout, kLabel, 100);
}

std::string setTextBody(const std::string& text) {
  return R"(["",45,"widgets.QLabel","SetText",")" + text + "\"]";
}
// These bodies serve both to recognise a request in the responders and to state the expected
// messages. They are compared whole, so an added argument would make a responder miss the request.
const std::string kSizeHint = R"(["",45,"widgets.QLabel","SizeHint"])";
const std::string kText = R"(["",45,"widgets.QLabel","Text"])";
const std::string kMargins47 = R"(["",47,"widgets.QVBoxLayout","ContentsMargins"])";
const std::string kMargins48 = R"(["",48,"widgets.QVBoxLayout","ContentsMargins"])";
std::string setFixedWidthBody(int width) {
  return R"(["",44,"widgets.QWidget","SetFixedWidth",)" + std::to_string(width) + "]";
}

/// The label's side of the host: it keeps the text last set, whose size hint
/// is 8 px a character less 16 (so "Clicked: 0" needs 64) by 17, and both
/// layouts have margins of 9.
class LabelHost {
 public:
  LabelHost() {
    host.setResponder([this](const test::RecordedRequest& request) {
      // Clicks from several threads can have their requests answered at the same time, so the text
      // is read and replaced under the lock.
      std::lock_guard<std::mutex> lock(mutex_);
      const std::string& body = request.body;
      const std::string setText = R"("SetText",")";
      if (auto at = body.find(setText); at != std::string::npos) {
        // What follows the opening quote is the text, and the 2 taken off is the closing quote and
        // bracket. A body ending in "SetText","Clicked: 10"] leaves Clicked: 10.
        text_ = body.substr(at + setText.size(), body.size() - at - setText.size() - 2);
      }
      // "Clicked: 100" has 12 characters, giving 8 * 12 - 16 = 80. The arithmetic is unsigned, so
      // the text must have at least two characters.
      if (body == kSizeHint) return test::FakeAnswer{"[" + std::to_string(8 * text_.size() - 16) + ",17]"};
      if (body == kText) return test::FakeAnswer{"\"" + text_ + "\""};
      if (body.find("\"ContentsMargins\"") != std::string::npos) return test::FakeAnswer{"[9,9,9,9]"};
      return test::FakeAnswer{"null"};
    });
  }

  std::vector<std::string> bodies() const { return host.bodiesTo("/syncCallIntoLocal"); }

  // Public so that a test can queue answers, which are used up before the responder is asked
  // again.
  test::FakeHostLink host;

 private:
  std::mutex mutex_;
  std::string text_ = "Clicked: 0";
};

TEST(ClickHandler, OverlappingClicksEachShowACountOfTheirOwn) {
  LabelHost label;
  auto counter = std::make_shared<ClickCounter>(0);
  // All threads share this one handler, and with it one counter and one panel.
  std::function<void(bool)> click = makeClickHandler(counter, makePanel());

  constexpr int kThreads = 8;
  constexpr int kClicksEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&click] {
      for (int i = 0; i < kClicksEach; ++i) click(false);
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(counter->load(), kThreads * kClicksEach);
  // A multiset keeps duplicates, so two clicks that showed the same count would be seen. The order
  // of arrival is left open, as overlapping clicks may reach the host in any order.
  std::multiset<std::string> sent;
  for (const std::string& body : label.bodies()) {
    if (body.find("\"SetText\"") != std::string::npos) sent.insert(body);
  }
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kThreads * kClicksEach));
  // With exactly 200 texts sent, finding each of 1 to 200 once leaves no room for a lost or
  // repeated count.
  for (int count = 1; count <= kThreads * kClicksEach; ++count) {
    EXPECT_EQ(sent.count(setTextBody("Clicked: " + std::to_string(count))), 1u) << count;
  }
}

TEST(ClickHandler, WidensThePanelOnlyWhenTheCountGainsADigit) {
  LabelHost label;
  test::ConsoleCapture console;
  auto counter = std::make_shared<ClickCounter>(0);
  std::function<void(bool)> click = makeClickHandler(counter, makePanel());
  for (int i = 0; i < 101; ++i) click(false);
  // Jumping the counter to 999999 makes the next click show 1000000, which goes from three digits
  // to seven in one step.
  counter->store(999999);
  click(false);

  // The list is compared whole, so it also proves that clicks such as 2 to 9 send their text and
  // nothing more.
  std::vector<std::string> expected;
  for (int count = 1; count <= 101; ++count) {
    expected.push_back(setTextBody("Clicked: " + std::to_string(count)));
    if (count == 1) {
      // 64 + 36 needs no more than the 100 the panel has.
      expected.insert(expected.end(), {kSizeHint, kText, kMargins47, kMargins48});
    } else if (count == 10) {
      // "Clicked: 10" has 11 characters, so the hint is 72 and the width 72 + 36 = 108, more than
      // the 100 so far. The margins were read at count 1 and are not asked for again.
      expected.insert(expected.end(), {kSizeHint, kText, setFixedWidthBody(72 + 36)});
    } else if (count == 100) {
      expected.insert(expected.end(), {kSizeHint, kText, setFixedWidthBody(80 + 36)});
    }
  }
  // Sixteen characters give a hint of 112 and a width of 148.
  expected.insert(expected.end(), {setTextBody("Clicked: 1000000"), kSizeHint, kText,
                                   setFixedWidthBody(112 + 36)});
  EXPECT_EQ(label.bodies(), expected);
  EXPECT_TRUE(console.err().empty());
}

TEST(ClickHandler, AHintOfAnotherCountsTextWidensNothingAndTheNextCountFits) {
  LabelHost label;
  // Starting at 9 makes the first click show 10, the first count with two digits.
  auto counter = std::make_shared<ClickCounter>(9);
  std::function<void(bool)> click = makeClickHandler(counter, makePanel());
  // The label shows a late "Clicked: 9" when count 10 takes its hint.
  label.host.queueAnswers({"null", "[64,17]", R"("Clicked: 9")"});
  // The first click gets the three queued answers. The text that comes back is not the one it set,
  // so the hint of 64 says nothing about "Clicked: 10", and the fit stops before the margins.
  click(false);
  click(false);
  click(false);
  // Count 11 repeats the fit although it has no more digits than 10, because the fit of 10 was not
  // completed. Count 12 finds the panel fitted and sends only its text.
  EXPECT_EQ(label.bodies(), (std::vector<std::string>{
                                setTextBody("Clicked: 10"), kSizeHint, kText,
                                setTextBody("Clicked: 11"), kSizeHint, kText, kMargins47, kMargins48,
                                setFixedWidthBody(72 + 36),
                                setTextBody("Clicked: 12")}));
}

TEST(ClickHandler, ABrokenAnswerLeavesThePanelForTheNextCount) {
  LabelHost label;
  test::ConsoleCapture console;
  auto counter = std::make_shared<ClickCounter>(9);
  std::function<void(bool)> click = makeClickHandler(counter, makePanel());
  // The first null answers "SetText", where it is normal. The second answers "SizeHint", where two
  // numbers are needed.
  label.host.queueAnswers({"null", "null"});
  click(false);
  click(false);
  // The fit of 10 ends at the bad hint without asking for the text, and the fit of 11 starts over
  // and widens the panel to 108.
  EXPECT_EQ(label.bodies(), (std::vector<std::string>{
                                setTextBody("Clicked: 10"), kSizeHint,
                                setTextBody("Clicked: 11"), kSizeHint, kText, kMargins47, kMargins48,
                                setFixedWidthBody(72 + 36)}));
  EXPECT_EQ(console.err(),
            std::vector<std::string>{R"(uihost answered "SizeHint" with null, expected an array of 2 numbers)"});
}

TEST(CountPanel, AFitOvertakenByALongerCountNeverNarrowsThePanel) {
  test::FakeHostLink host;
  std::mutex mutex;
  std::condition_variable changed;
  int sizeHints = 0, texts = 0;
  bool widened = false;
  // The fit of 100 asks first and is held until the fit of 1000 has widened
  // the panel; each fit then sees its own text.
  host.setResponder([&](const test::RecordedRequest& request) {
    std::unique_lock<std::mutex> lock(mutex);
    if (request.body == kSizeHint) {
      // Only the first hint request waits, and waiting releases the lock so that the other fit's
      // requests can be answered meanwhile. The time limit keeps a fit that never widens from
      // hanging the test.
      if (++sizeHints == 1) {
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return widened; });
        return test::FakeAnswer{"[80,17]"};
      }
      return test::FakeAnswer{"[88,17]"};
    }
    // The fit of 1000 asks for its text while the fit of 100 is still held at its hint, so the
    // first text request belongs to 1000.
    if (request.body == kText) return test::FakeAnswer{++texts == 1 ? R"("Clicked: 1000")" : R"("Clicked: 100")"};
    if (request.body.find("\"ContentsMargins\"") != std::string::npos) return test::FakeAnswer{"[9,9,9,9]"};
    if (request.body.find("\"SetFixedWidth\"") != std::string::npos) {
      widened = true;
      changed.notify_all();
    }
    return test::FakeAnswer{"null"};
  });

  CountPanel panel(kPanel, kPanelLayout, kContentLayout, kLabel, 100);
  std::thread hundred([&] { panel.fit(100, "Clicked: 100"); });
  {
    // The fit of 1000 must not start before the fit of 100 has sent its hint request, or the two
    // would swap the answers meant for them.
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return sizeHints == 1; }));
  }
  panel.fit(1000, "Clicked: 1000");
  hundred.join();
  // 999 has fewer digits than the 1000 already fitted, so this call must send nothing, which the
  // total of seven messages below confirms.
  panel.fit(999, "Clicked: 999");

  std::vector<std::string> widths;
  for (const auto& request : host.requestsTo("/syncCallIntoLocal")) {
    if (request.body.find("\"SetFixedWidth\"") != std::string::npos) widths.push_back(request.body);
  }
  // 88 + 36 = 124 is the one width sent. The late fit of 100 needs 80 + 36 = 116, which would have
  // narrowed the panel.
  EXPECT_EQ(widths, std::vector<std::string>{setFixedWidthBody(88 + 36)});
  EXPECT_EQ(host.requestsTo("/syncCallIntoLocal").size(), 7u) << "two hints, two texts, two margins, one width";
}

/// A host for the open handler's dialog: each constructor and getter gets a
/// fresh object of the class it asks for, from handle 100 on; "ContentsMargins"
/// is answered `margins`, "Exec" `execAnswer`, everything else null.
void serveDialogs(test::FakeHostLink& host, std::atomic<std::uint64_t>& nextHandle, std::string margins,
                  std::string execAnswer) {
  // The answers are copied into the responder because it runs after this function has returned.
  // The handle counter is only referenced, so it must live until the last request is answered.
  host.setResponder([&nextHandle, margins, execAnswer](const test::RecordedRequest& request) {
    // The label's entry has no closing quote, so it matches every constructor whose name starts
    // with NewQLabel. The other entries match one exact name.
    static const std::vector<std::pair<std::string, std::string>> results = {
        {"\"widgets.NewQDialog\"", "widgets.QDialog"},       {"\"widgets.NewQVBoxLayout\"", "widgets.QVBoxLayout"},
        {"\"widgets.NewQHBoxLayout\"", "widgets.QHBoxLayout"}, {"\"widgets.NewQLabel", "widgets.QLabel"},
        {"\"gui.NewQIcon5\"", "gui.QIcon"},                  {"\"Pixmap2\"", "gui.QPixmap"},
        {"\"widgets.NewQPushButton2\"", "widgets.QPushButton"},
    };
    for (const auto& [needle, className] : results) {
      if (request.body.find(needle) != std::string::npos) {
        return test::FakeAnswer{R"({"___className":")" + className + R"(","___pointer":)" +
                                   std::to_string(nextHandle++) + "}"};
      }
    }
    if (request.body.find("\"ContentsMargins\"") != std::string::npos) return test::FakeAnswer{margins};
    return test::FakeAnswer{request.body.find("\"Exec\"") != std::string::npos ? execAnswer : "null"};
  });
}

TEST(OpenHandler, SendsNothingAfterExecWhateverItsAnswer) {
  test::FakeHostLink host;
  test::ConsoleCapture console;
  std::atomic<std::uint64_t> nextHandle{100};
  // "Exec" is answered with -7.5, which is no whole number, to show that the handler neither acts
  // on it nor complains.
  serveDialogs(host, nextHandle, "[11,11,11,11]", "-7.5");

  std::function<void(bool)> open = makeOpenHandler(makeProxy<qt::QMainWindow>(42));
  open(false);
  open(true);

  auto requests = host.requestsTo("/syncCallIntoLocal");
  ASSERT_EQ(requests.size(), 50u) << "24 messages and Exec, twice";
  EXPECT_EQ(requests[0].body, R"(["","","widgets.NewQDialog","",{"___className":"widgets.QMainWindow","___pointer":42},0])");
  // This is the last message before "Exec": 300 - 11 - 11 = 278.
  EXPECT_EQ(requests[23].body, R"(["",105,"widgets.QLabel","SetMinimumWidth",278])")
      << "300 less the margins of 11";
  EXPECT_EQ(requests[24].body, R"(["",100,"widgets.QDialog","Exec"])");
  // One dialog takes eight objects, handles 100 to 107, so the second begins at 108 and reuses
  // nothing of the first.
  EXPECT_EQ(requests[49].body, R"(["",108,"widgets.QDialog","Exec"])") << "the second dialog is all new";
  EXPECT_TRUE(console.err().empty());
}

TEST(OpenHandler, MarginsAtTheEdgeOfAnIntGiveASaturatedWidthAndTheDialogOpens) {
  // The typed API's margins are Qt's ints; the width inside them is worked out
  // in 64 bits and saturated, never overflowed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[2147483647,0,2147483647,0]", "-2147483648"},
      {"[-2147483648,0,-2147483648,0]", "2147483647"},
      {"[0,0,0,0]", "300"},
  };
  for (const auto& [margins, width] : cases) {
    SCOPED_TRACE(margins);
    test::FakeHostLink host;
    test::ConsoleCapture console;
    std::atomic<std::uint64_t> nextHandle{100};
    serveDialogs(host, nextHandle, margins, "1");

    makeOpenHandler(makeProxy<qt::QMainWindow>(42))(false);

    const auto requests = host.requestsTo("/syncCallIntoLocal");
    ASSERT_EQ(requests.size(), 25u);
    EXPECT_EQ(requests[23].body, R"(["",105,"widgets.QLabel","SetMinimumWidth",)" + width + "]");
    EXPECT_EQ(requests[24].body, R"(["",100,"widgets.QDialog","Exec"])");
    EXPECT_TRUE(console.err().empty());
  }
}

// The hint and the left and right margins of both layouts add up to five times 2147483647, which
// has to be summed in more than 32 bits before it is cut back to the largest int.
TEST(CountPanelFit, AHintAndMarginsPastAnIntWidenThePanelToTheLargestInt) {
  test::FakeHostLink host;
  test::ConsoleCapture console;
  host.setResponder([](const test::RecordedRequest& request) {
    if (request.body == kSizeHint) return test::FakeAnswer{"[2147483647,17]"};
    if (request.body == kText) return test::FakeAnswer{R"("Clicked: 0")"};
    if (request.body.find("\"ContentsMargins\"") != std::string::npos) {
      return test::FakeAnswer{"[2147483647,0,2147483647,0]"};
    }
    return test::FakeAnswer{"null"};
  });

  CountPanel panel(kPanel, kPanelLayout, kContentLayout, kLabel, 100);
  panel.fit(0, "Clicked: 0");

  const auto requests = host.requestsTo("/syncCallIntoLocal");
  ASSERT_EQ(requests.size(), 5u) << "hint, text, two margins, one width";
  EXPECT_EQ(requests[4].body, setFixedWidthBody(2147483647));
  EXPECT_TRUE(console.err().empty());
}

TEST(OpenHandler, MarginsBrokenByTheHostLeaveTheMessageItsOwnWidthAndTheDialogOpens) {
  // Each pair is the answer sent and the way the error line shows it. An empty answer is shown as
  // null, and the three-number and quoted-number cases show that neither the count nor the types
  // are let through.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"null", "null"}, {"", "null"}, {"[11,11,11]", "[11,11,11]"}, {R"("11")", R"("11")"},
      {R"([11,11,11,"11"])", R"([11,11,11,"11"])"},
  };
  for (const auto& [answer, shown] : broken) {
    SCOPED_TRACE(answer);
    test::FakeHostLink host;
    test::ConsoleCapture console;
    std::atomic<std::uint64_t> nextHandle{100};
    serveDialogs(host, nextHandle, answer, "1");

    makeOpenHandler(makeProxy<qt::QMainWindow>(42))(false);

    const auto requests = host.requestsTo("/syncCallIntoLocal");
    // The margins are the last thing asked before "Exec", so a broken answer drops just the one
    // message that depends on them.
    ASSERT_EQ(requests.size(), 24u) << "23 messages without SetMinimumWidth, and Exec";
    EXPECT_EQ(requests[22].body, R"(["",101,"widgets.QVBoxLayout","ContentsMargins"])");
    EXPECT_EQ(requests[23].body, R"(["",100,"widgets.QDialog","Exec"])");
    for (const auto& request : requests) {
      EXPECT_EQ(request.body.find("\"SetMinimumWidth\""), std::string::npos) << request.body;
    }
    EXPECT_EQ(console.err(), std::vector<std::string>{"uihost answered \"ContentsMargins\" with " + shown +
                                                      ", expected an array of 4 numbers"});
    EXPECT_TRUE(console.out().empty());
  }
}

}  // namespace
}  // namespace vorn
