// The application's handlers in-process against a fake host: the click
// counter under overlapping clicks, and the open handler's dialog run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/click_counter.h"
#include "app/message_box.h"
#include "toolkit/toolkit_call.h"
#include "support/console_capture.h"
#include "support/fake_host.h"

namespace vorn {
namespace {

TEST(ClickedText, IsTheCountInPlainDecimal) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "Clicked: 0"},
      {1, "Clicked: 1"},
      {12, "Clicked: 12"},
      {1000000, "Clicked: 1000000"},
      {std::numeric_limits<std::int64_t>::max(), "Clicked: 9223372036854775807"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(clickedText(count), text);
}

TEST(ClickHandler, OverlappingClicksEachShowACountOfTheirOwn) {
  test::FakeHost host;
  host.pointClientHere();
  auto counter = std::make_shared<ClickCounter>(0);
  SignalHandler click = makeClickHandler(counter, makeProxy<qt::QLabel>(45));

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
  std::set<std::string> sent;
  for (const auto& request : host.requestsTo("/syncCallIntoLocal")) sent.insert(request.body);
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kThreads * kClicksEach)) << "no value shown twice";
  for (int count = 1; count <= kThreads * kClicksEach; ++count) {
    EXPECT_EQ(sent.count(R"(["",45,"widgets.QLabel","SetText","Clicked: )" + std::to_string(count) + "\"]"), 1u)
        << count;
  }
}

TEST(OpenHandler, SendsNothingAfterExecWhateverItsAnswer) {
  test::FakeHost host;
  host.pointClientHere();
  test::ConsoleCapture console;
  std::atomic<std::uint64_t> nextHandle{100};
  // Each constructor and getter gets a fresh object of the class it asks for.
  host.setResponder([&nextHandle](const test::RecordedRequest& request) {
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
    return test::FakeAnswer{request.body.find("\"Exec\"") != std::string::npos ? "-7.5" : "null"};
  });

  SignalHandler open = makeOpenHandler(makeProxy<qt::QMainWindow>(42));
  open(false);
  open(true);

  auto requests = host.requestsTo("/syncCallIntoLocal");
  ASSERT_EQ(requests.size(), 44u) << "21 messages and Exec, twice";
  EXPECT_EQ(requests[0].body, R"(["","","widgets.NewQDialog","",{"___className":"widgets.QMainWindow","___pointer":42},0])");
  EXPECT_EQ(requests[21].body, R"(["",100,"widgets.QDialog","Exec"])");
  EXPECT_EQ(requests[43].body, R"(["",108,"widgets.QDialog","Exec"])") << "the second dialog is all new";
  EXPECT_TRUE(console.err().empty());
}

}  // namespace
}  // namespace vorn
