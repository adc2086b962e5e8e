// vorn::connect and vorn::disconnect in-process against a fake host: the
// message that member pointers of the typed API become, the answers, the
// members that are no signal or slot, and a signal's member called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/fake_host.h"
#include "vorn/connect.h"
#include "vorn/error.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QScrollBar.h"
#include "vorn/qt/QSlider.h"
#include "vorn/qt/QTextEdit.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeHost;

// Connecting two typed objects is checked by the message that reaches a fake host, by the result
// that the host's answer gives, and by the lines written to the console. A member pointer is
// turned into its Qt signature and sent with both objects, and the host's true or false becomes
// the return value. Members that cannot be connected are refused before a message is sent. The
// slider and the scroll bar are shared by the tests, and the client is directed to the fake host
// before each one.
class HostConnectionCall : public ::testing::Test {
 protected:
  // This has to come before the first call, since the free connect functions take no host as an
  // argument and the client must already know where to send.
  void SetUp() override { host_.pointClientHere(); }
  std::vector<std::string> bodies() const {
    std::vector<std::string> result;
    for (const auto& request : host_.requestsTo("/syncCallIntoLocal")) result.push_back(request.body);
    return result;
  }
  FakeHost host_;
  ConsoleCapture console_;
  // Handles 5 and 6 reappear in the expected bodies, as the sender's second element or inside the
  // receiver's object.
  const QSlider slider_{makeProxy<qt::QSlider>(5).object()};
  const QScrollBar scrollBar_{makeProxy<qt::QScrollBar>(6).object()};
};

TEST_F(HostConnectionCall, MemberPointersBecomeTheirQtSignatures) {
  const QComboBox combo(makeProxy<qt::QComboBox>(7).object());
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QAction undo(makeProxy<qt::QAction>(9).object());
  const QTextEdit edit(makeProxy<qt::QTextEdit>(10).object());
  // One answer for each of the five calls below. Each must be true for its expectation to hold.
  host_.queueAnswers({"true", "true", "true", "true", "true"});

  // The members are inherited by both classes, yet the message names the class of the object
  // passed, here widgets.QSlider, and not the class that declares the signal.
  EXPECT_TRUE(connect(slider_, &QSlider::valueChanged, scrollBar_, &QScrollBar::setValue));
  // Pointers to the objects are accepted as well as references and lead to the same form of
  // message.
  EXPECT_TRUE(connect(&scrollBar_, &QScrollBar::valueChanged, &slider_, &QSlider::setValue));
  // An overloaded signal and slot are picked as in Qt, by their types.
  EXPECT_TRUE(connect(combo, static_cast<void (QComboBox::*)(int) const>(&QComboBox::currentIndexChanged), label,
                      static_cast<void (QLabel::*)(int) const>(&QLabel::setNum)));
  // The slot may take fewer arguments than the signal sends: triggered(bool) is connected to
  // undo(), and each keeps its own signature in the message.
  EXPECT_TRUE(connect(undo, &QAction::triggered, edit, &QTextEdit::undo));
  // A disconnect differs from the matching connect only in the "___disconnect" name, so the host
  // can find the connection by the same two signatures.
  EXPECT_TRUE(disconnect(undo, &QAction::triggered, edit, &QTextEdit::undo));
  EXPECT_EQ(bodies(), (std::vector<std::string>{
      R"x(["",5,"widgets.QSlider","___connect","valueChanged(int)",{"___className":"widgets.QScrollBar","___pointer":6},"setValue(int)"])x",
      R"x(["",6,"widgets.QScrollBar","___connect","valueChanged(int)",{"___className":"widgets.QSlider","___pointer":5},"setValue(int)"])x",
      R"x(["",7,"widgets.QComboBox","___connect","currentIndexChanged(int)",{"___className":"widgets.QLabel","___pointer":8},"setNum(int)"])x",
      R"x(["",9,"widgets.QAction","___connect","triggered(bool)",{"___className":"widgets.QTextEdit","___pointer":10},"undo()"])x",
      R"x(["",9,"widgets.QAction","___disconnect","triggered(bool)",{"___className":"widgets.QTextEdit","___pointer":10},"undo()"])x",
  }));
  EXPECT_TRUE(console_.err().empty());
}

TEST_F(HostConnectionCall, TheHostsAnswerDecides) {
  struct Case {
    std::string answer;
    bool connected;
    std::vector<std::string> err;
  };
  // Only a plain true counts as connected. A refusal by false or null stays silent on this side,
  // while an answer of another type, such as 7, is reported and counts as not connected.
  const std::vector<Case> cases = {
      {"true", true, {}},
      {"false", false, {}},
      {"null", false, {}},  // the host refused and said why itself
      {"7", false, {R"(uihost answered "___connect" with 7, expected true or false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A capture for each case keeps the line written for one answer out of the comparison for the
    // next.
    ConsoleCapture console;
    host_.queueAnswer(c.answer);
    EXPECT_EQ(connect(slider_, &QSlider::valueChanged, scrollBar_, &QScrollBar::setValue), c.connected);
    EXPECT_EQ(console.err(), c.err);
  }
}

TEST_F(HostConnectionCall, MembersThatAreNoSignalOrConnectableSlotSendNothing) {
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QComboBox combo(makeProxy<qt::QComboBox>(7).object());
  // A slider around an empty proxy stands for a null sender.
  const QSlider none(ObjectProxy{});
  // A setter that is no slot, a slot whose text the host bounds, a signal
  // given as the slot, a slot given as the signal, and a null sender.
  EXPECT_FALSE(connect(slider_, &QSlider::valueChanged, label, &QLabel::setIndent));
  EXPECT_FALSE(connect(combo, &QComboBox::currentTextChanged, label, &QLabel::setText));
  EXPECT_FALSE(connect(slider_, &QSlider::valueChanged, scrollBar_, &QScrollBar::sliderMoved));
  EXPECT_FALSE(connect(slider_, &QSlider::setValue, scrollBar_, &QScrollBar::setValue));
  EXPECT_FALSE(connect(none, &QSlider::valueChanged, scrollBar_, &QScrollBar::setValue));
  EXPECT_TRUE(bodies().empty());
  const std::string noSlot =
      "vorn::connect: the slot is no slot that the host connects to (a member that is no Qt slot, or one whose "
      "arguments the host checks); call it from a handler";
  // One line for each refusal, in the order of the calls. The first two share a text, and the
  // signal and slot mix-ups name QAbstractSlider, which declares the members, although the calls
  // wrote QSlider and QScrollBar.
  EXPECT_EQ(console_.err(), (std::vector<std::string>{
                                noSlot, noSlot, "vorn::connect: QAbstractSlider::sliderMoved(int) is a signal, not a slot",
                                "vorn::connect: QAbstractSlider::setValue(int) is no signal",
                                "vorn::connect: the sender is null"}));
}

TEST_F(HostConnectionCall, CallingASignalsMemberRefusesWithOneLine) {
  // A signal is a member only so that its address can be given to connect. Calling it throws, so
  // the caller cannot take it for an emitted signal, and the host receives nothing.
  EXPECT_THROW(slider_.valueChanged(3), OperationAbandoned);
  EXPECT_TRUE(bodies().empty());
  EXPECT_EQ(console_.err(), std::vector<std::string>{
                                "QAbstractSlider::valueChanged is a signal: only the host emits it (vorn::connect connects it)"});
}

}  // namespace
}  // namespace vorn
