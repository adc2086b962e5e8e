// The toolkit operations in-process against an in-process stand-in for the
// host: the exact message each one sends, and how each answer rule treats
// answers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "launch/host_launch.h"
#include "transport/post_to_host.h"
#include "vorn/qt/QIcon.h"
#include "vorn/vorn.h"
#include "toolkit/toolkit_call.h"
#include "toolkit/host_error_stream.h"
#include "toolkit/toolkit_link.h"
#include "callbacks/callable.h"
#include "callbacks/callback_registry.h"
#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "support/loopback.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeHostLink;

const auto kMainWindow = makeProxy<qt::QMainWindow>(42);
const auto kDialog = makeProxy<qt::QDialog>(43);
const auto kWidget = makeProxy<qt::QWidget>(44);
const auto kLabel = makeProxy<qt::QLabel>(45);
const auto kButton = makeProxy<qt::QPushButton>(46);
const auto kVBox = makeProxy<qt::QVBoxLayout>(47);
const auto kHBox = makeProxy<qt::QHBoxLayout>(48);
const auto kMenuBar = makeProxy<qt::QMenuBar>(49);
const auto kMenu = makeProxy<qt::QMenu>(50);
const auto kAction = makeProxy<qt::QAction>(51);
const auto kIcon = makeProxy<qt::QIcon>(52);
const auto kPixmap = makeProxy<qt::QPixmap>(53);

std::string reference(const char* className, unsigned long long handle) {
  return std::string(R"({"___className":")") + className + R"(","___pointer":)" + std::to_string(handle) + "}";
}

class ToolkitOperations : public ::testing::Test {
 protected:
  std::vector<std::string> bodies() const { return host_.bodiesTo("/syncCallIntoLocal"); }

  FakeHostLink host_;
  ConsoleCapture console_;
};

// ---- Message shapes ---------------------------------------------------------

struct ShapeCase {
  const char* name;
  std::function<void()> call;
  std::string body;
};

TEST_F(ToolkitOperations, EachOperationSendsItsOneMessage) {
  const SignalHandler ignore = [](bool) {};
  const std::vector<ShapeCase> cases = {
      {"NewQMainWindow", [] { newQMainWindow({}, Qt::Widget); }, R"(["","","widgets.NewQMainWindow","",null,0])"},
      {"NewQMainWindow with parent", [] { newQMainWindow(kDialog, Qt::Dialog); },
       R"(["","","widgets.NewQMainWindow","",)" + reference("widgets.QDialog", 43) + ",3]"},
      {"NewQWidget", [] { newQWidget({}, Qt::Widget); }, R"(["","","widgets.NewQWidget","",null,0])"},
      {"NewQVBoxLayout", [] { newQVBoxLayout(); }, R"(["","","widgets.NewQVBoxLayout",""])"},
      {"NewQHBoxLayout", [] { newQHBoxLayout(); }, R"(["","","widgets.NewQHBoxLayout",""])"},
      {"NewQLabel", [] { newQLabel({}, Qt::Widget); }, R"(["","","widgets.NewQLabel","",null,0])"},
      {"NewQLabel2", [] { newQLabel("Clicked: 0", {}, Qt::Widget); },
       R"(["","","widgets.NewQLabel2","","Clicked: 0",null,0])"},
      {"NewQPushButton2", [] { newQPushButton("Click Me!", {}); },
       R"(["","","widgets.NewQPushButton2","","Click Me!",null])"},
      {"NewQPushButton2 with parent", [] { newQPushButton("Close", kDialog); },
       R"(["","","widgets.NewQPushButton2","","Close",)" + reference("widgets.QDialog", 43) + "]"},
      {"NewQDialog", [] { newQDialog(kMainWindow, Qt::Widget); },
       R"(["","","widgets.NewQDialog","",)" + reference("widgets.QMainWindow", 42) + ",0]"},
      {"NewQIcon5", [] { newQIcon(":/path/to/your/icon.png"); },
       R"(["","","gui.NewQIcon5","",":/path/to/your/icon.png"])"},
      {"SetWindowTitle on a main window", [] { setWindowTitle(kMainWindow, "Vorn Qt Example"); },
       R"(["",42,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])"},
      {"SetWindowTitle on a dialog", [] { setWindowTitle(kDialog, "Custom Message"); },
       R"(["",43,"widgets.QDialog","SetWindowTitle","Custom Message"])"},
      {"SetMinimumSize2", [] { setMinimumSize(kMainWindow, 400, 200); },
       R"(["",42,"widgets.QMainWindow","SetMinimumSize2",400,200])"},
      {"SetFixedSize2", [] { setFixedSize(kDialog, 300, 150); },
       R"(["",43,"widgets.QDialog","SetFixedSize2",300,150])"},
      {"SetFixedWidth", [] { setFixedWidth(kWidget, 100); }, R"(["",44,"widgets.QWidget","SetFixedWidth",100])"},
      {"SetFixedHeight", [] { setFixedHeight(kWidget, 200); }, R"(["",44,"widgets.QWidget","SetFixedHeight",200])"},
      {"SetLayout", [] { setLayout(kDialog, kVBox); },
       R"(["",43,"widgets.QDialog","SetLayout",)" + reference("widgets.QVBoxLayout", 47) + "]"},
      {"SetStyleSheet on a button", [] { setStyleSheet(kButton, "a <b> & c"); },
       R"(["",46,"widgets.QPushButton","SetStyleSheet","a \u003cb\u003e \u0026 c"])"},
      {"Show", [] { show(kMainWindow); }, R"(["",42,"widgets.QMainWindow","Show"])"},
      {"SetCentralWidget", [] { setCentralWidget(kMainWindow, kWidget); },
       R"(["",42,"widgets.QMainWindow","SetCentralWidget",)" + reference("widgets.QWidget", 44) + "]"},
      {"MenuBar", [] { menuBar(kMainWindow); }, R"(["",42,"widgets.QMainWindow","MenuBar"])"},
      {"AddMenu2", [] { addMenu(kMenuBar, "&File"); }, R"(["",49,"widgets.QMenuBar","AddMenu2","\u0026File"])"},
      {"AddAction", [] { addAction(kMenu, "&Open"); }, R"(["",50,"widgets.QMenu","AddAction","\u0026Open"])"},
      {"AddWidget", [] { addWidget(kVBox, kButton, 0, Qt::AlignCenter); },
       R"(["",47,"widgets.QVBoxLayout","AddWidget",)" + reference("widgets.QPushButton", 46) + ",0,132]"},
      {"AddWidget on a row", [] { addWidget(kHBox, kLabel, 2, Qt::AlignHCenter); },
       R"(["",48,"widgets.QHBoxLayout","AddWidget",)" + reference("widgets.QLabel", 45) + ",2,4]"},
      {"AddLayout", [] { addLayout(kVBox, kHBox, 0); },
       R"(["",47,"widgets.QVBoxLayout","AddLayout",)" + reference("widgets.QHBoxLayout", 48) + ",0]"},
      {"SetText", [] { setText(kLabel, "Clicked: 12"); }, R"(["",45,"widgets.QLabel","SetText","Clicked: 12"])"},
      {"SetAlignment", [] { setAlignment(kLabel, Qt::AlignCenter); }, R"(["",45,"widgets.QLabel","SetAlignment",132])"},
      {"SetPixmap", [] { setPixmap(kLabel, kPixmap); },
       R"(["",45,"widgets.QLabel","SetPixmap",)" + reference("gui.QPixmap", 53) + "]"},
      {"SetWordWrap", [] { setWordWrap(kLabel, true); }, R"(["",45,"widgets.QLabel","SetWordWrap",true])"},
      {"Text", [] { text(kLabel); }, R"(["",45,"widgets.QLabel","Text"])"},
      {"SetMinimumWidth", [] { setMinimumWidth(kLabel, 278); },
       R"(["",45,"widgets.QLabel","SetMinimumWidth",278])"},
      {"SizeHint", [] { sizeHint(kLabel); }, R"(["",45,"widgets.QLabel","SizeHint"])"},
      {"ContentsMargins", [] { contentsMargins(kVBox); }, R"(["",47,"widgets.QVBoxLayout","ContentsMargins"])"},
      {"Pixmap2", [] { pixmap(kIcon, 64, 64, QIcon::Normal, QIcon::Off); }, R"(["",52,"gui.QIcon","Pixmap2",64,64,0,1])"},
      {"Exec", [] { exec(kDialog); }, R"(["",43,"widgets.QDialog","Exec"])"},
      {"Accept", [] { accept(kDialog); }, R"(["",43,"widgets.QDialog","Accept"])"},
      {"ConnectClicked", [&] { connectClicked(kButton, ignore); },
       R"(["",46,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])"},
      {"ConnectTriggered", [&] { connectTriggered(kAction, ignore); },
       R"(["",51,"widgets.QAction","ConnectTriggered","___REMOTE_CALLBACK___"])"},
  };
  // Answers that suit every rule: the class the request asks for, the
  // numbers or the text it asks for, or 1.
  host_.setResponder([](const test::RecordedRequest& request) {
    static const std::vector<std::pair<std::string, std::string>> values = {
        {"\"SizeHint\"", "[72,16]"}, {"\"ContentsMargins\"", "[9,9,9,9]"}, {"\"Text\"", "\"t\""}};
    for (const auto& [needle, value] : values) {
      if (request.body.find(needle) != std::string::npos) return test::FakeAnswer{value};
    }
    static const std::vector<std::pair<std::string, std::string>> results = {
        {"\"widgets.NewQMainWindow\"", "widgets.QMainWindow"}, {"\"widgets.NewQWidget\"", "widgets.QWidget"},
        {"\"widgets.NewQVBoxLayout\"", "widgets.QVBoxLayout"}, {"\"widgets.NewQHBoxLayout\"", "widgets.QHBoxLayout"},
        {"\"widgets.NewQLabel", "widgets.QLabel"},             {"\"widgets.NewQPushButton2\"", "widgets.QPushButton"},
        {"\"widgets.NewQDialog\"", "widgets.QDialog"},         {"\"gui.NewQIcon5\"", "gui.QIcon"},
        {"\"MenuBar\"", "widgets.QMenuBar"},                   {"\"AddMenu2\"", "widgets.QMenu"},
        {"\"AddAction\"", "widgets.QAction"},                  {"\"Pixmap2\"", "gui.QPixmap"},
    };
    for (const auto& [needle, className] : results) {
      if (request.body.find(needle) != std::string::npos) return test::FakeAnswer{reference(className.c_str(), 7)};
    }
    return test::FakeAnswer{"1"};
  });

  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = bodies().size();
    EXPECT_NO_THROW(c.call());
    auto sent = bodies();
    ASSERT_EQ(sent.size(), before + 1) << "one message per operation";
    EXPECT_EQ(sent.back(), c.body);
  }
  EXPECT_TRUE(console_.err().empty());
}

TEST_F(ToolkitOperations, ProxiesMadeFromAnswersSendTheAnsweredHandleAndClass) {
  host_.queueAnswers({reference("widgets.QMenuBar", 42), reference("widgets.QMenu", 9007199254740992), "null"});
  auto bar = menuBar(kMainWindow);
  auto menu = addMenu(bar, "&File");
  EXPECT_THROW(addAction(menu, "x"), OperationAbandoned);
  EXPECT_EQ(bar.handle(), 42u);
  EXPECT_EQ(bar.className(), "widgets.QMenuBar");
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], R"(["",42,"widgets.QMenuBar","AddMenu2","\u0026File"])");
  EXPECT_EQ(sent[2], R"(["",9007199254740992,"widgets.QMenu","AddAction","x"])");
}

// ---- Answer rules -----------------------------------------------------------

struct ObjectOperation {
  const char* name;  // as sent, and as named in the diagnostic
  const char* resultClass;
  const char* otherClass;  // a base or derived class, which does not count
  std::function<ObjectProxy()> call;
};

const std::vector<ObjectOperation>& objectOperations() {
  static const std::vector<ObjectOperation> operations = {
      {"widgets.NewQMainWindow", "widgets.QMainWindow", "widgets.QWidget",
       [] { return newQMainWindow({}, Qt::Widget).object(); }},
      {"widgets.NewQWidget", "widgets.QWidget", "widgets.QMainWindow", [] { return newQWidget({}, Qt::Widget).object(); }},
      {"widgets.NewQVBoxLayout", "widgets.QVBoxLayout", "widgets.QBoxLayout",
       [] { return newQVBoxLayout().object(); }},
      {"widgets.NewQHBoxLayout", "widgets.QHBoxLayout", "widgets.QVBoxLayout",
       [] { return newQHBoxLayout().object(); }},
      {"widgets.NewQLabel", "widgets.QLabel", "widgets.QFrame", [] { return newQLabel({}, Qt::Widget).object(); }},
      {"widgets.NewQLabel2", "widgets.QLabel", "widgets.QWidget", [] { return newQLabel("t", {}, Qt::Widget).object(); }},
      {"widgets.NewQPushButton2", "widgets.QPushButton", "widgets.QAbstractButton",
       [] { return newQPushButton("t", {}).object(); }},
      {"widgets.NewQDialog", "widgets.QDialog", "widgets.QWidget", [] { return newQDialog({}, Qt::Widget).object(); }},
      {"gui.NewQIcon5", "gui.QIcon", "gui.QPixmap", [] { return newQIcon("f").object(); }},
      {"MenuBar", "widgets.QMenuBar", "widgets.QWidget", [] { return menuBar(kMainWindow).object(); }},
      {"AddMenu2", "widgets.QMenu", "widgets.QMenuBar", [] { return addMenu(kMenuBar, "t").object(); }},
      {"AddAction", "widgets.QAction", "widgets.QWidgetAction", [] { return addAction(kMenu, "t").object(); }},
      {"Pixmap2", "gui.QPixmap", "gui.QBitmap", [] { return pixmap(kIcon, 1, 1, QIcon::Normal, QIcon::Off).object(); }},
      {"core.QCoreApplication_Instance", "core.QCoreApplication", "widgets.QApplication",
       [] { return startApplication(0, nullptr).object(); }},
  };
  return operations;
}

bool startNoHost(const ErrorStreamConsumer&) { return true; }

class AnswerRules : public ToolkitOperations {
 protected:
  void SetUp() override {
    ToolkitOperations::SetUp();
    startHostHook = startNoHost;
  }
  void TearDown() override { startHostHook = startHost; }
};

TEST_F(AnswerRules, ObjectOperationsGiveTheAnsweredObjectOfTheirClass) {
  for (const ObjectOperation& op : objectOperations()) {
    SCOPED_TRACE(op.name);
    host_.queueAnswers({reference(op.resultClass, 4200368)});
    ObjectProxy result;
    ASSERT_NO_THROW(result = op.call());
    EXPECT_EQ(result.handle(), 4200368u);
    // startApplication turns the application object into a QApplication proxy.
    const std::string expected =
        std::string(op.name) == "core.QCoreApplication_Instance" ? "widgets.QApplication" : op.resultClass;
    EXPECT_EQ(result.className(), expected);
  }
  EXPECT_TRUE(console_.err().empty());
}

TEST_F(AnswerRules, ObjectOperationsStopOnAnyOtherAnswerWithOneLine) {
  for (const ObjectOperation& op : objectOperations()) {
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"null", "null"},
        {"", "null"},
        {"not json", "null"},
        {R"("text")", R"("text")"},
        {"7", "7"},
        {reference(op.otherClass, 5), reference(op.otherClass, 5)},
        {R"({"___pointer":5})", R"({"___pointer":5})"},
    };
    for (const auto& [answer, shown] : answers) {
      SCOPED_TRACE(std::string(op.name) + " answered " + answer);
      ConsoleCapture console;
      host_.queueAnswers({answer});
      EXPECT_THROW(op.call(), OperationAbandoned);
      EXPECT_EQ(console.err(), std::vector<std::string>{"uihost answered \"" + std::string(op.name) + "\" with " +
                                                        shown + ", expected an object of class \"" +
                                                        op.resultClass + "\""});
    }
  }
}

TEST_F(AnswerRules, ExecGivesTheAnsweredNumberTruncatedTowardZero) {
  const std::vector<std::pair<std::string, std::int64_t>> numbers = {
      {"1", 1}, {"2.7", 2}, {"-2.7", -2}, {"0", 0}, {"-1", -1}};
  for (const auto& [answer, expected] : numbers) {
    SCOPED_TRACE(answer);
    host_.queueAnswers({answer});
    EXPECT_EQ(exec(kDialog), expected);
  }
  for (const std::string answer : {"null", "", "\"1\"", "true", "[1]", "1e300"}) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    host_.queueAnswers({answer});
    EXPECT_THROW(exec(kDialog), OperationAbandoned);
    ASSERT_EQ(console.err().size(), 1u);
    EXPECT_EQ(console.err()[0].rfind("uihost answered \"Exec\" with ", 0), 0u);
    EXPECT_NE(console.err()[0].find(", expected a number"), std::string::npos);
  }
}

TEST_F(AnswerRules, SizeHintAndContentsMarginsGiveTheirNumbersTruncatedTowardZero) {
  host_.queueAnswers({"[72,16]", "[72.9,-16.5]", "[9,11,9.5,0]"});
  const Size size = sizeHint(kLabel);
  EXPECT_EQ(size.width, 72);
  EXPECT_EQ(size.height, 16);
  const Size truncated = sizeHint(kWidget);
  EXPECT_EQ(truncated.width, 72);
  EXPECT_EQ(truncated.height, -16);
  const Margins margins = contentsMargins(kHBox);
  EXPECT_EQ(margins.left, 9);
  EXPECT_EQ(margins.top, 11);
  EXPECT_EQ(margins.right, 9);
  EXPECT_EQ(margins.bottom, 0);
  EXPECT_TRUE(console_.err().empty());

  const std::vector<std::pair<std::string, std::string>> broken = {
      {"null", "null"}, {"", "null"}, {"5", "5"}, {R"("72,16")", R"("72,16")"}, {"[72]", "[72]"},
      {"[72,16,1]", "[72,16,1]"}, {R"([72,"16"])", R"([72,"16"])"}, {"[72,1e300]", "[72,1e+300]"},
      {reference("widgets.QWidget", 1), reference("widgets.QWidget", 1)},
  };
  for (const auto& [answer, shown] : broken) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    host_.queueAnswers({answer, answer});
    EXPECT_THROW(sizeHint(kLabel), OperationAbandoned);
    EXPECT_THROW(contentsMargins(kVBox), OperationAbandoned);
    EXPECT_EQ(console.err(),
              (std::vector<std::string>{"uihost answered \"SizeHint\" with " + shown + ", expected an array of 2 numbers",
                                        "uihost answered \"ContentsMargins\" with " + shown +
                                            ", expected an array of 4 numbers"}));
  }
}

TEST_F(AnswerRules, TextGivesTheAnsweredText) {
  host_.queueAnswers({R"("Clicked: 12")", R"("")"});
  EXPECT_EQ(text(kLabel), "Clicked: 12");
  EXPECT_EQ(text(kLabel), "");
  for (const std::string answer : {"null", "", "12", "[\"a\"]", "true"}) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    host_.queueAnswers({answer});
    EXPECT_THROW(text(kLabel), OperationAbandoned);
    ASSERT_EQ(console.err().size(), 1u);
    EXPECT_EQ(console.err()[0].rfind("uihost answered \"Text\" with ", 0), 0u);
    EXPECT_NE(console.err()[0].find(", expected a text"), std::string::npos);
  }
}

TEST_F(AnswerRules, OperationsWithoutResultIgnoreWhateverComesBack) {
  const std::vector<std::function<void()>> operations = {
      [] { setWindowTitle(kMainWindow, "t"); }, [] { setMinimumSize(kMainWindow, 1, 2); },
      [] { setFixedSize(kDialog, 1, 2); },     [] { setFixedWidth(kWidget, 1); },
      [] { setFixedHeight(kWidget, 1); },       [] { setLayout(kWidget, kVBox); },
      [] { setStyleSheet(kLabel, "s"); },       [] { show(kMainWindow); },
      [] { setCentralWidget(kMainWindow, kWidget); },
      [] { addWidget(kVBox, kLabel, 0, Qt::AlignCenter); }, [] { addLayout(kVBox, kHBox, 0); },
      [] { setText(kLabel, "t"); },             [] { setAlignment(kLabel, Qt::AlignCenter); },
      [] { setPixmap(kLabel, kPixmap); },       [] { accept(kDialog); },
      [] { setWordWrap(kLabel, true); },        [] { setMinimumWidth(kLabel, 1); },
      [] { connectClicked(kButton, [](bool) {}); },
      [] { connectTriggered(kAction, [](bool) {}); },
  };
  const std::vector<std::string> answers = {"null", "", "5", R"("text")", reference("widgets.QWidget", 1)};
  for (std::size_t i = 0; i < operations.size(); ++i) {
    for (const std::string& answer : answers) {
      SCOPED_TRACE("operation " + std::to_string(i) + " answered " + answer);
      host_.queueAnswers({answer});
      EXPECT_NO_THROW(operations[i]());
    }
  }
  EXPECT_TRUE(console_.err().empty());
  EXPECT_TRUE(console_.out().empty());
}

TEST_F(AnswerRules, OperationsWithoutResultGoOnWhenTheExchangeFails) {
  // Over HTTP, to a port where nothing listens.
  useToolkitLink(nullptr);
  seams::setHostBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/");
  EXPECT_NO_THROW(setText(kLabel, "Clicked: 1"));
  EXPECT_NO_THROW(show(kMainWindow));
  EXPECT_THROW(menuBar(kMainWindow), OperationAbandoned);
  useToolkitLink(&host_);

  auto out = console_.out();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].rfind(R"(httpRequest error: ["",45,"widgets.QLabel","SetText","Clicked: 1"] -> )", 0), 0u);
  EXPECT_EQ(console_.err(),
            std::vector<std::string>{R"(uihost answered "MenuBar" with null, expected an object of class "widgets.QMenuBar")"});
}

TEST_F(AnswerRules, MethodWithoutReceiverSendsNothing) {
  EXPECT_THROW(setText(Proxy<qt::QLabel>(), "t"), OperationAbandoned);
  EXPECT_THROW(exec(Proxy<qt::QDialog>()), OperationAbandoned);
  EXPECT_TRUE(bodies().empty());
  EXPECT_EQ(console_.err(), (std::vector<std::string>{"SetText called without a receiver",
                                                      "Exec called without a receiver"}));
}

// ---- Application start and run ---------------------------------------------

int startsSeen = 0;
int waitsSeen = 0;
bool countStart(const ErrorStreamConsumer&) {
  ++startsSeen;
  return true;
}
bool refuseStart(const ErrorStreamConsumer&) {
  ++startsSeen;
  return false;
}
Status failingWait() {
  ++waitsSeen;
  return Status::unavailable("uihost exited with status 3");
}

TEST_F(AnswerRules, StartApplicationStartsTheHostAndSendsNoArguments) {
  startHostHook = countStart;
  startsSeen = 0;
  char program[] = "vorn-qt-example";
  char option[] = "--title";
  char value[] = "other";
  char* argv[] = {program, option, value, nullptr};
  host_.queueAnswers({reference("core.QCoreApplication", 77)});

  auto application = startApplication(3, argv);

  EXPECT_EQ(startsSeen, 1);
  EXPECT_EQ(application.handle(), 77u);
  EXPECT_EQ(application.className(), "widgets.QApplication");
  EXPECT_EQ(bodies(), std::vector<std::string>{R"(["","","core.QCoreApplication_Instance",""])"});
}

TEST_F(AnswerRules, StartApplicationSendsNothingWhenTheHostCannotServe) {
  startHostHook = refuseStart;
  startsSeen = 0;
  EXPECT_THROW(startApplication(0, nullptr), OperationAbandoned);
  EXPECT_EQ(startsSeen, 1);
  EXPECT_TRUE(host_.requests().empty());
}

TEST_F(AnswerRules, RunApplicationWaitsForTheHostAndGivesItsOutcome) {
  waitsSeen = 0;
  waitForHostHook = failingWait;
  Status outcome;
  EXPECT_NO_THROW(outcome = runApplication());
  waitForHostHook = waitForHost;
  EXPECT_EQ(waitsSeen, 1);
  EXPECT_EQ(outcome.message(), "uihost exited with status 3");
  EXPECT_TRUE(host_.requests().empty());
  EXPECT_TRUE(console_.err().empty());
}

// ---- Connect operations --------------------------------------------------------

TEST_F(ToolkitOperations, ConnectRegistersBeforeSendingSoANestedClickFindsTheHandler) {
  std::vector<bool> seen;
  host_.queueAnswers({R"(["___block","[46,\"ConnectClicked\",true]"])", "null"});
  connectClicked(kButton, [&seen](bool checked) { seen.push_back(checked); });
  EXPECT_EQ(seen, std::vector<bool>{true});
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], R"(["___return",""])");
}

TEST_F(ToolkitOperations, HandlerStoppedByABrokenAnswerIsAbandonedButStillAnswered) {
  bool reachedTheEnd = false;
  host_.queueAnswers({R"(["___block","[51,\"ConnectTriggered\",false]"])", "null", "null"});
  EXPECT_NO_THROW(connectTriggered(kAction, [&](bool) {
    menuBar(kMainWindow);  // answered null
    reachedTheEnd = true;
  }));
  EXPECT_FALSE(reachedTheEnd);
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], R"(["",42,"widgets.QMainWindow","MenuBar"])");
  EXPECT_EQ(sent[2], R"(["___return",""])");
  EXPECT_EQ(console_.err(),
            std::vector<std::string>{R"(uihost answered "MenuBar" with null, expected an object of class "widgets.QMenuBar")"});
}

// ---- The host's error stream ------------------------------------------------

TEST_F(ToolkitOperations, ACallbackLinesResultGoesThroughTheToolkitsLink) {
  registerCallable(60, "ConnectClicked", makeCallable([](bool) { return std::string("done"); }));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string lines = "sync:[60,\"ConnectClicked\",true]\nasync:[60,\"ConnectClicked\",false]\n";
  ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fds[1]);
  serveHostErrorStream(fds[0]);  // returns at the end of the stream
  ::close(fds[0]);
  ASSERT_TRUE(host_.waitForRequests(2));
  EXPECT_EQ(host_.bodiesTo("/syncCallIntoRemoteResponse"), std::vector<std::string>{R"("done")"});
  EXPECT_EQ(host_.bodiesTo("/asyncCallIntoRemoteResponse"), std::vector<std::string>{R"("done")"});
  EXPECT_TRUE(console_.err().empty());
  EXPECT_TRUE(console_.out().empty());
}

}  // namespace
}  // namespace vorn
