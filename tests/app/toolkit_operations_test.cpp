// The demo program's operations through the typed API, in-process against an
// in-process stand-in for the host: the exact message each one sends, and how
// each answer rule treats answers.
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

const QMainWindow kMainWindow(makeProxy<qt::QMainWindow>(42));
const QDialog kDialog(makeProxy<qt::QDialog>(43));
const QWidget kWidget(makeProxy<qt::QWidget>(44));
const QLabel kLabel(makeProxy<qt::QLabel>(45));
const QPushButton kButton(makeProxy<qt::QPushButton>(46));
const QVBoxLayout kVBox(makeProxy<qt::QVBoxLayout>(47));
const QHBoxLayout kHBox(makeProxy<qt::QHBoxLayout>(48));
const QMenuBar kMenuBar(makeProxy<qt::QMenuBar>(49));
const QMenu kMenu(makeProxy<qt::QMenu>(50));
const QAction kAction(makeProxy<qt::QAction>(51));
const QIcon kIcon(makeProxy<qt::QIcon>(52));
const QPixmap kPixmap(makeProxy<qt::QPixmap>(53));

// Builds the JSON form in which a proxy travels, both as an argument in a request and as the
// host's answer. For ("widgets.QMenu", 7) it gives
// {"___className":"widgets.QMenu","___pointer":7}. Bodies are compared as strings, so the key
// order and the lack of spaces matter. The class name is not escaped.
std::string reference(const char* className, unsigned long long handle) {
  return std::string(R"({"___className":")") + className + R"(","___pointer":)" + std::to_string(handle) + "}";
}

// gtest builds a new fixture for each test, so recorded requests, queued answers and captured
// lines do not carry over from one test to the next.
class ToolkitOperations : public ::testing::Test {
 protected:
  // Gives the calls in sending order, "___return" messages included, but not callback results,
  // which go to two other endpoints. The vector is a snapshot: read it again after a further call.
  std::vector<std::string> bodies() const { return host_.bodiesTo("/syncCallIntoLocal"); }

  FakeHostLink host_;
  ConsoleCapture console_;
};

// ---- Message shapes ---------------------------------------------------------

struct ShapeCase {
  // One operation and the exact message it must send. The name only labels a failure.
  const char* name;
  std::function<void()> call;
  // Compared character by character. A static operation reads ["","",operation,"",arguments...], a
  // method reads ["",handle,class,method,arguments...].
  std::string body;
};

// Runs each row against a responder that suits its answer rule, then checks that the request
// record grew by exactly one and that the newest body is the expected one. A new operation needs a
// row here and, if it gives a result, an entry in the responder as well.
TEST_F(ToolkitOperations, EachOperationSendsItsOneMessage) {
  // An empty handler will do, because no answer in this test is a "___block" that would call it.
  const std::function<void(bool)> ignore = [](bool) {};
  const std::vector<ShapeCase> cases = {
      {"NewQMainWindow", [] { QMainWindow::create(); }, R"(["","","widgets.NewQMainWindow","",null,0])"},
      {"NewQMainWindow with parent", [] { QMainWindow::create(&kDialog, Qt::Dialog); },
       R"(["","","widgets.NewQMainWindow","",)" + reference("widgets.QDialog", 43) + ",3]"},
      {"NewQWidget", [] { QWidget::create(); }, R"(["","","widgets.NewQWidget","",null,0])"},
      {"NewQVBoxLayout", [] { QVBoxLayout::create(); }, R"(["","","widgets.NewQVBoxLayout",""])"},
      {"NewQHBoxLayout", [] { QHBoxLayout::create(); }, R"(["","","widgets.NewQHBoxLayout",""])"},
      {"NewQLabel", [] { QLabel::create(); }, R"(["","","widgets.NewQLabel","",null,0])"},
      {"NewQLabel2", [] { QLabel::create("Clicked: 0"); },
       R"(["","","widgets.NewQLabel2","","Clicked: 0",null,0])"},
      {"NewQPushButton2", [] { QPushButton::create("Click Me!"); },
       R"(["","","widgets.NewQPushButton2","","Click Me!",null])"},
      {"NewQPushButton2 with parent", [] { QPushButton::create("Close", &kDialog); },
       R"(["","","widgets.NewQPushButton2","","Close",)" + reference("widgets.QDialog", 43) + "]"},
      {"NewQDialog", [] { QDialog::create(&kMainWindow); },
       R"(["","","widgets.NewQDialog","",)" + reference("widgets.QMainWindow", 42) + ",0]"},
      {"NewQIcon5", [] { QIcon::create(":/path/to/your/icon.png").keepInHost(); },
       R"(["","","gui.NewQIcon5","",":/path/to/your/icon.png"])"},
      {"SetWindowTitle on a main window", [] { kMainWindow.setWindowTitle("Vorn Qt Example"); },
       R"(["",42,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])"},
      {"SetWindowTitle on a dialog", [] { kDialog.setWindowTitle("Custom Message"); },
       R"(["",43,"widgets.QDialog","SetWindowTitle","Custom Message"])"},
      {"SetMinimumSize2", [] { kMainWindow.setMinimumSize(400, 200); },
       R"(["",42,"widgets.QMainWindow","SetMinimumSize2",400,200])"},
      {"SetFixedSize2", [] { kDialog.setFixedSize(300, 150); },
       R"(["",43,"widgets.QDialog","SetFixedSize2",300,150])"},
      {"SetFixedWidth", [] { kWidget.setFixedWidth(100); }, R"(["",44,"widgets.QWidget","SetFixedWidth",100])"},
      {"SetFixedHeight", [] { kWidget.setFixedHeight(200); }, R"(["",44,"widgets.QWidget","SetFixedHeight",200])"},
      {"SetLayout", [] { kDialog.setLayout(&kVBox); },
       R"(["",43,"widgets.QDialog","SetLayout",)" + reference("widgets.QVBoxLayout", 47) + "]"},
      {"SetStyleSheet on a button", [] { kButton.setStyleSheet("a <b> & c"); },
       R"(["",46,"widgets.QPushButton","SetStyleSheet","a \u003cb\u003e \u0026 c"])"},
      {"Show", [] { kMainWindow.show(); }, R"(["",42,"widgets.QMainWindow","Show"])"},
      {"SetCentralWidget", [] { kMainWindow.setCentralWidget(&kWidget); },
       R"(["",42,"widgets.QMainWindow","SetCentralWidget",)" + reference("widgets.QWidget", 44) + "]"},
      {"MenuBar", [] { kMainWindow.menuBar(); }, R"(["",42,"widgets.QMainWindow","MenuBar"])"},
      {"AddMenu2", [] { kMenuBar.addMenu("&File"); }, R"(["",49,"widgets.QMenuBar","AddMenu2","\u0026File"])"},
      {"AddAction", [] { kMenu.addAction("&Open"); }, R"(["",50,"widgets.QMenu","AddAction","\u0026Open"])"},
      {"AddWidget", [] { kVBox.addWidget(&kButton, 0, Qt::AlignCenter); },
       R"(["",47,"widgets.QVBoxLayout","AddWidget",)" + reference("widgets.QPushButton", 46) + ",0,132]"},
      {"AddWidget on a row", [] { kHBox.addWidget(&kLabel, 2, Qt::AlignHCenter); },
       R"(["",48,"widgets.QHBoxLayout","AddWidget",)" + reference("widgets.QLabel", 45) + ",2,4]"},
      {"AddLayout", [] { kVBox.addLayout(&kHBox, 0); },
       R"(["",47,"widgets.QVBoxLayout","AddLayout",)" + reference("widgets.QHBoxLayout", 48) + ",0]"},
      {"SetText", [] { kLabel.setText("Clicked: 12"); }, R"(["",45,"widgets.QLabel","SetText","Clicked: 12"])"},
      {"SetAlignment", [] { kLabel.setAlignment(Qt::AlignCenter); }, R"(["",45,"widgets.QLabel","SetAlignment",132])"},
      {"SetPixmap", [] { kLabel.setPixmap(kPixmap); },
       R"(["",45,"widgets.QLabel","SetPixmap",)" + reference("gui.QPixmap", 53) + "]"},
      {"SetWordWrap", [] { kLabel.setWordWrap(true); }, R"(["",45,"widgets.QLabel","SetWordWrap",true])"},
      {"Text", [] { kLabel.text(); }, R"(["",45,"widgets.QLabel","Text"])"},
      {"SetMinimumWidth", [] { kLabel.setMinimumWidth(278); },
       R"(["",45,"widgets.QLabel","SetMinimumWidth",278])"},
      {"SizeHint", [] { kLabel.sizeHint(); }, R"(["",45,"widgets.QLabel","SizeHint"])"},
      {"ContentsMargins", [] { kVBox.contentsMargins(); }, R"(["",47,"widgets.QVBoxLayout","ContentsMargins"])"},
      {"Pixmap2", [] { kIcon.pixmap(64, 64, QIcon::Normal, QIcon::Off).keepInHost(); }, R"(["",52,"gui.QIcon","Pixmap2",64,64,0,1])"},
      {"Exec", [] { kDialog.exec(); }, R"(["",43,"widgets.QDialog","Exec"])"},
      {"Accept", [] { kDialog.accept(); }, R"(["",43,"widgets.QDialog","Accept"])"},
      {"ConnectClicked", [&] { kButton.connectClicked(ignore); },
       R"(["",46,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])"},
      {"ConnectTriggered", [&] { kAction.connectTriggered(ignore); },
       R"(["",51,"widgets.QAction","ConnectTriggered","___REMOTE_CALLBACK___"])"},
  };
  // Answers that suit every rule: the class the request asks for, the
  // numbers or the text it asks for, or 1.
  host_.setResponder([](const test::RecordedRequest& request) {
    // The quotes are part of each search text. Without them "Text" would also be found in a
    // "SetText" request.
    static const std::vector<std::pair<std::string, std::string>> values = {
        {"\"SizeHint\"", "[72,16]"}, {"\"ContentsMargins\"", "[9,9,9,9]"}, {"\"Text\"", "\"t\""}};
    // The first entry found in the body wins, and these values are tried before the result classes
    // below.
    for (const auto& [needle, value] : values) {
      if (request.body.find(needle) != std::string::npos) return test::FakeAnswer{value};
    }
    // The entry for "widgets.NewQLabel has no closing quote on purpose: it covers both NewQLabel
    // and NewQLabel2, which give the same class.
    static const std::vector<std::pair<std::string, std::string>> results = {
        {"\"widgets.NewQMainWindow\"", "widgets.QMainWindow"}, {"\"widgets.NewQWidget\"", "widgets.QWidget"},
        {"\"widgets.NewQVBoxLayout\"", "widgets.QVBoxLayout"}, {"\"widgets.NewQHBoxLayout\"", "widgets.QHBoxLayout"},
        {"\"widgets.NewQLabel", "widgets.QLabel"},             {"\"widgets.NewQPushButton2\"", "widgets.QPushButton"},
        {"\"widgets.NewQDialog\"", "widgets.QDialog"},         {"\"gui.NewQIcon5\"", "gui.QIcon"},
        {"\"MenuBar\"", "widgets.QMenuBar"},                   {"\"AddMenu2\"", "widgets.QMenu"},
        {"\"AddAction\"", "widgets.QAction"},                  {"\"Pixmap2\"", "gui.QPixmap"},
    };
    // The same handle serves for every object, since the rows drop their results and only the
    // class has to fit.
    for (const auto& [needle, className] : results) {
      if (request.body.find(needle) != std::string::npos) return test::FakeAnswer{reference(className.c_str(), 7)};
    }
    // Exec needs a number, and the operations without a result ignore what comes back, so 1 suits
    // both.
    return test::FakeAnswer{"1"};
  });

  // The record keeps growing over the rows, so each row compares with the count taken just before
  // its call. The check on the count is an ASSERT because back() on an empty vector would be
  // undefined.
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

// Follows a handle through a chain: the answer to one call becomes the receiver of the next.
// 9007199254740992 is 2^53, beyond which a double can no longer hold every integer, and it must
// come back as the same plain digits. The last answer, null, makes addAction throw, but only after
// its request was sent, so three bodies are recorded.
TEST_F(ToolkitOperations, ProxiesMadeFromAnswersSendTheAnsweredHandleAndClass) {
  host_.queueAnswers({reference("widgets.QMenuBar", 42), reference("widgets.QMenu", 9007199254740992), "null"});
  auto bar = kMainWindow.menuBar();
  auto menu = bar.addMenu("&File");
  EXPECT_THROW(menu.addAction("x"), OperationAbandoned);
  EXPECT_EQ(bar.remoteHandle(), 42u);
  EXPECT_EQ(bar.remoteClassName(), "widgets.QMenuBar");
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], R"(["",42,"widgets.QMenuBar","AddMenu2","\u0026File"])");
  EXPECT_EQ(sent[2], R"(["",9007199254740992,"widgets.QMenu","AddAction","x"])");
}

// ---- Answer rules -----------------------------------------------------------

struct ObjectOperation {
  // One operation that must answer with an object. The two tests that walk this table use it for
  // the accepted answer and for the refused ones.
  const char* name;  // as sent, and as named in the diagnostic
  const char* resultClass;
  const char* otherClass;  // a base or derived class, which does not count
  // Gives the untyped proxy, so that operations with different result types fit in one table.
  std::function<ObjectProxy()> call;
};

// Built on first use and then shared. The last row calls startApplication, which goes through
// startHostHook, so the table has to be used from AnswerRules, whose SetUp replaces that hook.
// Otherwise the row would try to start a real host.
const std::vector<ObjectOperation>& objectOperations() {
  static const std::vector<ObjectOperation> operations = {
      {"widgets.NewQMainWindow", "widgets.QMainWindow", "widgets.QWidget",
       [] { return QMainWindow::create().remoteProxy(); }},
      {"widgets.NewQWidget", "widgets.QWidget", "widgets.QMainWindow", [] { return QWidget::create().remoteProxy(); }},
      {"widgets.NewQVBoxLayout", "widgets.QVBoxLayout", "widgets.QBoxLayout",
       [] { return QVBoxLayout::create().remoteProxy(); }},
      {"widgets.NewQHBoxLayout", "widgets.QHBoxLayout", "widgets.QVBoxLayout",
       [] { return QHBoxLayout::create().remoteProxy(); }},
      {"widgets.NewQLabel", "widgets.QLabel", "widgets.QFrame", [] { return QLabel::create().remoteProxy(); }},
      {"widgets.NewQLabel2", "widgets.QLabel", "widgets.QWidget", [] { return QLabel::create("t").remoteProxy(); }},
      {"widgets.NewQPushButton2", "widgets.QPushButton", "widgets.QAbstractButton",
       [] { return QPushButton::create("t").remoteProxy(); }},
      {"widgets.NewQDialog", "widgets.QDialog", "widgets.QWidget", [] { return QDialog::create().remoteProxy(); }},
      {"gui.NewQIcon5", "gui.QIcon", "gui.QPixmap", [] { return QIcon::create("f").remoteProxy(); }},
      {"MenuBar", "widgets.QMenuBar", "widgets.QWidget", [] { return kMainWindow.menuBar().remoteProxy(); }},
      {"AddMenu2", "widgets.QMenu", "widgets.QMenuBar", [] { return kMenuBar.addMenu("t").remoteProxy(); }},
      {"AddAction", "widgets.QAction", "widgets.QWidgetAction", [] { return kMenu.addAction("t").remoteProxy(); }},
      {"Pixmap2", "gui.QPixmap", "gui.QBitmap", [] { return kIcon.pixmap(1, 1, QIcon::Normal, QIcon::Off).remoteProxy(); }},
      {"core.QCoreApplication_Instance", "core.QCoreApplication", "widgets.QApplication",
       [] { return startApplication(0, nullptr).object(); }},
  };
  return operations;
}

// Reports a successful start without launching anything, so startApplication goes on to send its
// request to the fake link.
bool startNoHost(const ErrorStreamConsumer&) { return true; }

// Adds a harmless start hook to the base fixture. The hook is global state, so TearDown puts the
// real startHost back. That also covers tests that install a hook of their own, even when an
// ASSERT ends them early.
class AnswerRules : public ToolkitOperations {
 protected:
  void SetUp() override {
    ToolkitOperations::SetUp();
    startHostHook = startNoHost;
  }
  void TearDown() override { startHostHook = startHost; }
};

// Queues one answer of the right class per row and checks that handle and class reach the proxy.
// The call itself is an ASSERT, since the checks after it would mean nothing without a result.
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

// The class has to match by name: a related class is refused just as a number or a text is. Each
// refusal throws OperationAbandoned and prints one line.
TEST_F(AnswerRules, ObjectOperationsStopOnAnyOtherAnswerWithOneLine) {
  for (const ObjectOperation& op : objectOperations()) {
    // Each pair holds the raw answer and the form the diagnostic shows. An empty or unparsable
    // answer is shown as null, valid JSON as it came. The last answer has a handle but no class
    // name, which is not enough.
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"null", "null"},
        {"", "null"},
        {"not json", "null"},
        {R"("text")", R"("text")"},
        {"7", "7"},
        {reference(op.otherClass, 5), reference(op.otherClass, 5)},
        {R"({"___pointer":5})", R"({"___pointer":5})"},
    };
    // A new capture for each answer keeps earlier lines out of the comparison, which demands
    // exactly one line. MenuBar answered with 7 must print: uihost answered "MenuBar" with 7,
    // expected an object of class "widgets.QMenuBar".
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

// Truncation drops the fraction and does not round down: -2.7 gives -2, not -3.
TEST_F(AnswerRules, ExecGivesTheAnsweredNumberTruncatedTowardZero) {
  const std::vector<std::pair<std::string, std::int64_t>> numbers = {
      {"1", 1}, {"2.7", 2}, {"-2.7", -2}, {"0", 0}, {"-1", -1}};
  for (const auto& [answer, expected] : numbers) {
    SCOPED_TRACE(answer);
    host_.queueAnswers({answer});
    EXPECT_EQ(kDialog.exec(), expected);
  }
  // None of these may be converted: true does not count as 1, nor does the text "1". 1e300 is a
  // JSON number, but far outside the range of a 64-bit integer.
  for (const std::string answer : {"null", "", "\"1\"", "true", "[1]", "1e300"}) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    host_.queueAnswers({answer});
    EXPECT_THROW(kDialog.exec(), OperationAbandoned);
    ASSERT_EQ(console.err().size(), 1u);
    // rfind with position 0 tests whether the line starts with this text. The shown answer in the
    // middle is left unchecked.
    EXPECT_EQ(console.err()[0].rfind("uihost answered \"Exec\" with ", 0), 0u);
    EXPECT_NE(console.err()[0].find(", expected a number"), std::string::npos);
  }
}

// The three queued answers are used up in call order: two size hints, then the margins. The
// margins come as left, top, right, bottom, so 9.5 is the right one and becomes 9. A negative
// height is passed on, -16.5 as -16.
TEST_F(AnswerRules, SizeHintAndContentsMarginsGiveTheirNumbersTruncatedTowardZero) {
  host_.queueAnswers({"[72,16]", "[72.9,-16.5]", "[9,11,9.5,0]"});
  const QSize size = kLabel.sizeHint();
  EXPECT_EQ(size.width(), 72);
  EXPECT_EQ(size.height(), 16);
  const QSize truncated = kWidget.sizeHint();
  EXPECT_EQ(truncated.width(), 72);
  EXPECT_EQ(truncated.height(), -16);
  const QMargins margins = kHBox.contentsMargins();
  EXPECT_EQ(margins.left(), 9);
  EXPECT_EQ(margins.top(), 11);
  EXPECT_EQ(margins.right(), 9);
  EXPECT_EQ(margins.bottom(), 0);
  EXPECT_TRUE(console_.err().empty());

  // Each of these is wrong for both operations, so one list serves two and four numbers alike:
  // [72,16,1] is too long for a size and too short for margins. 1e300 is shown as 1e+300 because
  // the diagnostic prints the parsed value, not the raw answer.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"null", "null"}, {"", "null"}, {"5", "5"}, {R"("72,16")", R"("72,16")"}, {"[72]", "[72]"},
      {"[72,16,1]", "[72,16,1]"}, {R"([72,"16"])", R"([72,"16"])"}, {"[72,1e300]", "[72,1e+300]"},
      {reference("widgets.QWidget", 1), reference("widgets.QWidget", 1)},
  };
  for (const auto& [answer, shown] : broken) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    // Queued twice, as each of the two calls takes one answer.
    host_.queueAnswers({answer, answer});
    EXPECT_THROW(kLabel.sizeHint(), OperationAbandoned);
    EXPECT_THROW(kVBox.contentsMargins(), OperationAbandoned);
    EXPECT_EQ(console.err(),
              (std::vector<std::string>{"uihost answered \"SizeHint\" with " + shown + ", expected an array of 2 numbers",
                                        "uihost answered \"ContentsMargins\" with " + shown +
                                            ", expected an array of 4 numbers"}));
  }
}

// An empty text, sent as two quotes, is a valid answer, while an empty answer is not. A number is
// refused and not turned into text.
TEST_F(AnswerRules, TextGivesTheAnsweredText) {
  host_.queueAnswers({R"("Clicked: 12")", R"("")"});
  EXPECT_EQ(kLabel.text(), "Clicked: 12");
  EXPECT_EQ(kLabel.text(), "");
  for (const std::string answer : {"null", "", "12", "[\"a\"]", "true"}) {
    SCOPED_TRACE(answer);
    ConsoleCapture console;
    host_.queueAnswers({answer});
    EXPECT_THROW(kLabel.text(), OperationAbandoned);
    ASSERT_EQ(console.err().size(), 1u);
    EXPECT_EQ(console.err()[0].rfind("uihost answered \"Text\" with ", 0), 0u);
    EXPECT_NE(console.err()[0].find(", expected a text"), std::string::npos);
  }
}

// Runs each operation with each answer, including ones that other rules would refuse, and expects
// neither an exception nor a line on either stream. The connect operations thus also register
// again for the same handle and method without complaint.
TEST_F(AnswerRules, OperationsWithoutResultIgnoreWhateverComesBack) {
  const std::vector<std::function<void()>> operations = {
      [] { kMainWindow.setWindowTitle("t"); }, [] { kMainWindow.setMinimumSize(1, 2); },
      [] { kDialog.setFixedSize(1, 2); },     [] { kWidget.setFixedWidth(1); },
      [] { kWidget.setFixedHeight(1); },       [] { kWidget.setLayout(&kVBox); },
      [] { kLabel.setStyleSheet("s"); },       [] { kMainWindow.show(); },
      [] { kMainWindow.setCentralWidget(&kWidget); },
      [] { kVBox.addWidget(&kLabel, 0, Qt::AlignCenter); }, [] { kVBox.addLayout(&kHBox, 0); },
      [] { kLabel.setText("t"); },             [] { kLabel.setAlignment(Qt::AlignCenter); },
      [] { kLabel.setPixmap(kPixmap); },       [] { kDialog.accept(); },
      [] { kLabel.setWordWrap(true); },        [] { kLabel.setMinimumWidth(1); },
      [] { kButton.connectClicked([](bool) {}); },
      [] { kAction.connectTriggered([](bool) {}); },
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
  // With no link set, calls go over HTTP to this address. The failed exchange counts as a null
  // answer: setText and show ignore it, while menuBar needs an object and throws.
  seams::setHostBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/");
  EXPECT_NO_THROW(kLabel.setText("Clicked: 1"));
  EXPECT_NO_THROW(kMainWindow.show());
  EXPECT_THROW(kMainWindow.menuBar(), OperationAbandoned);
  // Put back before the checks, because the ASSERT below may leave the test early.
  useToolkitLink(&host_);

  auto out = console_.out();
  // One line on standard output for each of the three failed exchanges. Only the start of the
  // first is compared, up to the arrow. On the error stream, menuBar alone adds its line about the
  // answer.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].rfind(R"(httpRequest error: ["",45,"widgets.QLabel","SetText","Clicked: 1"] -> )", 0), 0u);
  EXPECT_EQ(console_.err(),
            std::vector<std::string>{R"(uihost answered "MenuBar" with null, expected an object of class "widgets.QMenuBar")"});
}

// A default-constructed proxy names no object, so the call must stop before anything is sent. This
// holds even for setText, which would otherwise put up with any answer.
TEST_F(AnswerRules, MethodWithoutReceiverSendsNothing) {
  EXPECT_THROW(QLabel(Proxy<qt::QLabel>()).setText("t"), OperationAbandoned);
  EXPECT_THROW(QDialog(Proxy<qt::QDialog>()).exec(), OperationAbandoned);
  EXPECT_TRUE(bodies().empty());
  EXPECT_EQ(console_.err(), (std::vector<std::string>{"SetText called without a receiver",
                                                      "Exec called without a receiver"}));
}

// ---- Application start and run ---------------------------------------------

int startsSeen = 0;
// The hooks are plain functions and cannot capture, so they count in globals. A test that reads a
// counter has to set it to 0 first.
int waitsSeen = 0;
bool countStart(const ErrorStreamConsumer&) {
  ++startsSeen;
  return true;
}
// Counts as well, so a test can tell a refused start from one that was never tried.
bool refuseStart(const ErrorStreamConsumer&) {
  ++startsSeen;
  return false;
}
// Stands for a host that ended badly; the message is what runApplication has to hand on.
Status failingWait() {
  ++waitsSeen;
  return Status::unavailable("uihost exited with status 3");
}

// Gives argv the shape main receives: writable strings, a count of 3 and a closing null. Although
// two arguments follow the program name, the one message sent must carry none of them. The
// answered handle, 77, is kept while the class becomes widgets.QApplication.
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
  // Looks at the requests to all endpoints, not just the calls that bodies() gives.
  EXPECT_TRUE(host_.requests().empty());
}

TEST_F(AnswerRules, RunApplicationWaitsForTheHostAndGivesItsOutcome) {
  waitsSeen = 0;
  // TearDown restores only the start hook, so this one is put back by hand below. Until then the
  // test uses no ASSERT, which could return and leave the hook in place for later tests.
  waitForHostHook = failingWait;
  Status outcome;
  // A failed outcome is returned, not thrown, and nothing is printed: what to do with it is up to
  // the caller.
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
  // The answer to the connect call is itself a callback: the payload [46,"ConnectClicked",true]
  // names handle, method and argument. The handler must therefore be found while connectClicked is
  // still waiting. Its result goes back as "___return", with an empty text because it returns
  // nothing, and the final null ends the connect call.
  host_.queueAnswers({R"(["___block","[46,\"ConnectClicked\",true]"])", "null"});
  kButton.connectClicked([&seen](bool checked) { seen.push_back(checked); });
  EXPECT_EQ(seen, std::vector<bool>{true});
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], R"(["___return",""])");
}

// A handler that throws OperationAbandoned must not take the connect call down with it, and the
// waiting host must still get its "___return".
TEST_F(ToolkitOperations, HandlerStoppedByABrokenAnswerIsAbandonedButStillAnswered) {
  bool reachedTheEnd = false;
  // Used in this order: the first answer starts the handler, the second goes to MenuBar inside it
  // and makes it throw, the third goes to the "___return" that follows.
  host_.queueAnswers({R"(["___block","[51,\"ConnectTriggered\",false]"])", "null", "null"});
  EXPECT_NO_THROW(kAction.connectTriggered([&](bool) {
    kMainWindow.menuBar();  // answered null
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
  // The registry finds a handler by handle and method, the same pair that begins each line's
  // payload. This one returns a text, so the result body is "done" with its JSON quotes.
  registerCallable(60, "ConnectClicked", makeCallable([](bool) { return std::string("done"); }));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The prefix chooses the endpoint for the result: sync: leads to syncCallIntoRemoteResponse,
  // async: to asyncCallIntoRemoteResponse.
  const std::string lines = "sync:[60,\"ConnectClicked\",true]\nasync:[60,\"ConnectClicked\",false]\n";
  // Written before anyone reads, which works because two short lines fit in the pipe's buffer. The
  // write end has to be closed before serving starts, or the reader would never see the end of the
  // stream.
  ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fds[1]);
  serveHostErrorStream(fds[0]);  // returns at the end of the stream
  ::close(fds[0]);
  // Waits for both results instead of relying on their having arrived by the time the stream ends.
  // The two lines were meant for the toolkit, so neither may show up on the console.
  ASSERT_TRUE(host_.waitForRequests(2));
  EXPECT_EQ(host_.bodiesTo("/syncCallIntoRemoteResponse"), std::vector<std::string>{R"("done")"});
  EXPECT_EQ(host_.bodiesTo("/asyncCallIntoRemoteResponse"), std::vector<std::string>{R"("done")"});
  EXPECT_TRUE(console_.err().empty());
  EXPECT_TRUE(console_.out().empty());
}

}  // namespace
}  // namespace vorn
