// vorn::Batch in-process against an in-process host: what a scope gathers, when it
// sends (scope end, a call that needs its answer, a handle read), what goes
// out at once (other threads, handlers during the send), and what a refused
// batch leaves behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "vorn/vorn.h"
#include "vorn/qt/QGridLayout.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QWidget.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using test::ConsoleCapture;
using test::FakeAnswer;
using test::FakeHostLink;
using test::RecordedRequest;

// The expected bodies below spell this number out, as 1000 for the first object made and 1001 for
// the second, so they change with it.
constexpr std::uint64_t kFirstHandle = 1000;

/// The answer a host would give one message: constructors make an object of
/// their class with the next handle, "Text" answers "text", the rest null.
json answerFor(const json& message, std::uint64_t& nextHandle) {
  // Element 1 is the receiver, empty for a constructor, whose operation name is then in element 2.
  // For a method call, element 2 is the class and element 3 the method.
  const std::string operation = message[2].get<std::string>();
  if (message[1] == "" && operation.find(".New") != std::string::npos) {
    std::string className = operation;
    // "widgets.NewQLabel2" becomes "widgets.QLabel2" here, and the loop below drops the overload
    // digits to leave "widgets.QLabel".
    className.replace(className.find(".New"), 4, ".");
    while (!className.empty() && std::isdigit(static_cast<unsigned char>(className.back()))) className.pop_back();
    // Only constructors use up a handle, so the objects of a batch are numbered in the order in
    // which their constructors were gathered.
    return {{"___className", className}, {"___pointer", nextHandle++}};
  }
  if (message[3] == "Text") return "text";
  return nullptr;
}

// Runs the tests against a fake host that answers single calls and batches by the same rule. Tests
// that need another answer queue it beforehand.
class BatchScope : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.setResponder([this](const RecordedRequest& request) {
      std::uint64_t next = nextHandle_.load();
      json answer = nullptr;
      // With exceptions switched off, text that is not JSON gives a discarded value. That is no
      // array, so the answer stays null.
      const json body = json::parse(request.body, nullptr, false);
      if (request.path == "/syncBatchIntoLocal" && body.is_array()) {
        // A batch is answered by an array with one element for each message, in the same order.
        answer = json::array();
        for (const json& message : body) answer.push_back(answerFor(message, next));
      } else if (request.path == "/syncCallIntoLocal" && body.is_array() && body.size() >= 4) {
        answer = answerFor(body, next);
      }
      // The local copy has counted through the whole batch by now; storing it lets the next
      // request go on from there.
      nextHandle_ = next;
      return FakeAnswer(answer.dump());
    });
  }

  /// Every request as "<path> <body>", in order.
  std::vector<std::string> sent() const {
    std::vector<std::string> result;
    for (const auto& request : host_.requests()) result.push_back(request.path + " " + request.body);
    return result;
  }

  FakeHostLink host_;
  ConsoleCapture console_;
  std::atomic<std::uint64_t> nextHandle_{kFirstHandle};
};

// Nothing in this scope needs an answer at once, so the five calls wait and leave as one request
// when batch is destroyed.
TEST_F(BatchScope, GathersUnreadCallsAndConstructorsAndSendsThemAsOneRequestWhenTheScopeEnds) {
  std::optional<QLabel> made;
  std::optional<QWidget> parent;
  {
    const Batch batch;
    // This is message 0 of the batch and the label is message 1. Later messages name them by those
    // positions, as {"___answer":0} and {"___answer":1}, since no handles exist yet.
    parent = QWidget::create(nullptr, Qt::Widget);
    made = QLabel::create("x", &*parent, Qt::Widget);
    made->setText("a");
    made->setMinimumWidth(5);
    parent->show();
    EXPECT_TRUE(host_.requests().empty()) << "nothing goes out inside the scope";
  }
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "/syncBatchIntoLocal "
                        R"([["","","widgets.NewQWidget","",null,0],)"
                        R"(["","","widgets.NewQLabel2","","x",{"___answer":0},0],)"
                        R"(["",{"___answer":1},"widgets.QLabel","SetText","a"],)"
                        R"(["",{"___answer":1},"widgets.QLabel","SetMinimumWidth",5],)"
                        R"(["",{"___answer":0},"widgets.QWidget","Show"]])"});
  // The proxies hold the handles of the batch's answer from now on.
  const QLabel& label = *made;
  const QWidget& widget = *parent;
  EXPECT_EQ(widget.remoteHandle(), kFirstHandle);
  EXPECT_EQ(label.remoteHandle(), kFirstHandle + 1);
  label.setText("b");
  label.setBuddy(&widget);
  // The batch counts as one request; the two calls after the scope each went out alone.
  ASSERT_EQ(host_.requests().size(), 3u);
  EXPECT_EQ(sent()[1], R"(/syncCallIntoLocal ["",1001,"widgets.QLabel","SetText","b"])");
  // Outside the batch an object argument carries its class name and its real handle instead of a
  // position.
  EXPECT_EQ(sent()[2],
            R"(/syncCallIntoLocal ["",1001,"widgets.QLabel","SetBuddy",{"___className":"widgets.QWidget","___pointer":1000}])");
  EXPECT_TRUE(console_.err().empty());
}

TEST_F(BatchScope, ACallThatNeedsItsAnswerTakesEverythingGatheredWithItAndAnEmptyScopeSendsNothing) {
  {
    const Batch batch;
    const auto label = QLabel::create("x", nullptr, Qt::Widget);
    label.setText("a");
    // text() must return a value, so it cannot wait: it joins the gathered messages as the last
    // one, and its result is taken from the batch's answer array.
    EXPECT_EQ(label.text(), "text");
    ASSERT_EQ(host_.requests().size(), 1u);
    EXPECT_EQ(sent()[0], "/syncBatchIntoLocal "
                         R"([["","","widgets.NewQLabel2","","x",null,0],)"
                         R"(["",{"___answer":0},"widgets.QLabel","SetText","a"],)"
                         R"(["",{"___answer":0},"widgets.QLabel","Text"]])");
    // With nothing gathered, a call that needs its answer goes as a single call.
    EXPECT_EQ(label.text(), "text");
    // The label's handle is known from the first request, so this message has 1000 where the one
    // above had {"___answer":0}.
    ASSERT_EQ(host_.requests().size(), 2u);
    EXPECT_EQ(sent()[1], R"(/syncCallIntoLocal ["",1000,"widgets.QLabel","Text"])");
  }
  EXPECT_EQ(host_.requests().size(), 2u) << "the scope's end had nothing left to send";

  // A Batch with nothing in it sends nothing at all.
  { const Batch idle; }
  EXPECT_EQ(host_.requests().size(), 2u);
}

TEST_F(BatchScope, ReadingAHandleMadeInTheBatchSendsTheBatchFirstAndInnerScopesJoinTheOuter) {
  // Held in an optional so that the test can end the outer scope by reset and look at the requests
  // afterwards.
  std::optional<Batch> outer;
  outer.emplace();
  std::optional<QGridLayout> made;
  {
    const Batch inner;
    made = QGridLayout::create();
    made->setSpacing(3);
  }
  const QGridLayout& grid = *made;
  EXPECT_TRUE(host_.requests().empty()) << "an inner scope's end leaves the gathering to the outer one";
  // Reading the handle is what forces the send: the number exists only once the host has answered
  // the constructor.
  EXPECT_EQ(grid.remoteHandle(), kFirstHandle);
  EXPECT_EQ(sent(), std::vector<std::string>{"/syncBatchIntoLocal "
                                             R"([["","","widgets.NewQGridLayout2",""],)"
                                             R"(["",{"___answer":0},"widgets.QGridLayout","SetSpacing",3]])"});
  // Calls after the send gather into the next request of the same scope.
  grid.setSpacing(4);
  // Still one request, which shows that the early send did not close the scope.
  EXPECT_EQ(host_.requests().size(), 1u);
  outer.reset();
  ASSERT_EQ(host_.requests().size(), 2u);
  // A single gathered call still goes to the batch endpoint, as an array with one message in it.
  EXPECT_EQ(sent()[1], R"(/syncBatchIntoLocal [["",1000,"widgets.QGridLayout","SetSpacing",4]])");
}

// Gathering belongs to the thread that opened the scope. Another thread's call on an existing
// object goes out directly, while its use of an object still waiting in the batch is abandoned.
TEST_F(BatchScope, OtherThreadsCallsAreNotGatheredAndCannotUseItsProxiesBeforeTheSend) {
  const Batch batch;
  const auto edit = QLineEdit::create(nullptr);
  std::thread other([&] {
    // The handle 77 is made up here and has nothing to do with the batch, so this label is usable
    // on the other thread.
    const QLabel label(makeProxy<qt::QLabel>(77).object());
    label.setText("now");
    EXPECT_THROW(edit.setText("too early"), OperationAbandoned);
  });
  other.join();
  // The only request is the one for label 77: neither the refused setText nor the waiting
  // constructor has reached the host.
  EXPECT_EQ(sent(), std::vector<std::string>{R"(/syncCallIntoLocal ["",77,"widgets.QLabel","SetText","now"])"});
  EXPECT_EQ(console_.err(), std::vector<std::string>{
                                "an object made inside another thread's batch was used before that batch was sent"});
  // Once sent, the proxy serves any thread.
  const std::uint64_t handle = edit.remoteHandle();
  std::thread after([&] { edit.setText("later"); });
  after.join();
  EXPECT_EQ(sent().back(), "/syncCallIntoLocal [\"\"," + std::to_string(handle) + R"(,"widgets.QLineEdit","SetText","later"])");
}

TEST_F(BatchScope, AHandlerRunDuringTheSendCallsAtOnceAndTheBatchThenGoesOn) {
  const QPushButton button(makeProxy<qt::QPushButton>(46).object());
  const QLabel label(makeProxy<qt::QLabel>(45).object());
  std::atomic<int> runs{0};
  // Connected before the batch opens, so this request is answered by the responder and not by the
  // answers queued below.
  button.connectClicked([&](bool) {
    ++runs;
    label.setText("from handler");
  });
  // The queue is used up in order. The batch request gets this block request, which makes the
  // sending thread run the click handler before it has the batch's answers.
  host_.queueAnswer(FakeAnswer(R"(["___block","[46,\"ConnectClicked\",false]"])"));
  host_.queueAnswer(FakeAnswer("null"));         // the handler's SetText
  host_.queueAnswer(FakeAnswer("[null,null]"));  // on the ReturnMessage: the batch's answers
  ASSERT_EQ(host_.requests().size(), 1u);
  {
    const Batch batch;
    label.setText("before");
    button.click();
  }
  EXPECT_EQ(runs.load(), 1);
  // The handler's SetText goes out between the batch and its ___return message, not into a new
  // batch. The handler yields nothing, so the returned text is empty.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"(/syncCallIntoLocal ["",46,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])",
                        R"(/syncBatchIntoLocal [["",45,"widgets.QLabel","SetText","before"],["",46,"widgets.QPushButton","Click"]])",
                        R"(/syncCallIntoLocal ["",45,"widgets.QLabel","SetText","from handler"])",
                        R"(/syncCallIntoLocal ["___return",""])"}));
  EXPECT_TRUE(console_.err().empty()) << (console_.err().empty() ? "" : console_.err()[0]);
}

// The callable is registered under the object's handle, which a waiting constructor does not have
// yet. Connecting therefore sends the batch first and then goes out as a single call, with the
// scope still open.
TEST_F(BatchScope, AConnectOnAnObjectMadeInTheBatchSendsItToRegisterUnderItsHandle) {
  const Batch batch;
  const auto button = QPushButton::create("go", nullptr);
  std::atomic<int> runs{0};
  button.connectClicked([&](bool) { ++runs; });
  ASSERT_EQ(host_.requests().size(), 2u);
  EXPECT_EQ(sent()[0], R"(/syncBatchIntoLocal [["","","widgets.NewQPushButton2","","go",null]])");
  EXPECT_EQ(sent()[1], R"(/syncCallIntoLocal ["",1000,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])");
}

// A scope's end reports a refused batch without throwing. The exception comes later, at the first
// use of an object whose constructor got no answer.
TEST_F(BatchScope, ARefusedBatchSaysSoOnceAndItsProxiesAbandonTheOperationsThatUseThem) {
  // A bare null takes the place of the two-element array that a batch of two messages requires.
  host_.queueAnswer(FakeAnswer("null"));
  std::optional<QLabel> made;
  {
    const Batch batch;
    made = QLabel::create("x", nullptr, Qt::Widget);
    made->setText("a");
  }
  const QLabel& label = *made;
  ASSERT_EQ(console_.err().size(), 1u);
  EXPECT_EQ(console_.err()[0], "uihost answered a batch of 2 calls with null, expected an array of 2 answers");
  EXPECT_THROW(label.setText("b"), OperationAbandoned);
  ASSERT_EQ(console_.err().size(), 2u);
  // The second line names the constructor that failed, not the SetText that tripped over it.
  EXPECT_EQ(console_.err()[1],
            R"(uihost answered "widgets.NewQLabel2" with null, expected an object of class "widgets.QLabel" (its batch got no answer))");
  EXPECT_EQ(host_.requests().size(), 1u) << "nothing is sent for an object that was not made";

  // An answer of the wrong class for one constructor fails that one only.
  host_.queueAnswer(FakeAnswer(R"([{"___className":"widgets.QWidget","___pointer":5},{"___className":"widgets.QLabel","___pointer":6}])"));
  std::optional<QLabel> wrong, right;
  {
    const Batch batch;
    wrong = QLabel::create("x", nullptr, Qt::Widget);
    right = QLabel::create("y", nullptr, Qt::Widget);
  }
  // Each constructor is checked against its own element: 6 has the expected class and serves,
  // while 5 came as a QWidget and is refused.
  EXPECT_EQ(right->remoteHandle(), 6u);
  EXPECT_THROW((void)wrong->remoteHandle(), OperationAbandoned);
  EXPECT_EQ(console_.err().back(),
            R"(uihost answered "widgets.NewQLabel2" with {"___className":"widgets.QWidget","___pointer":5}, expected an object of class "widgets.QLabel")");
}

}  // namespace
}  // namespace vorn
