// Connections made inside the host ("___connect"): a signal reaches a slot
// there and then, with no callback line; chains and cycles of value widgets
// settle on one value; refusals are one line each; a cycle that never
// settles stops at the nesting limit; "___disconnect" cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

const std::string kSlider = "widgets.QSlider";
const std::string kScrollBar = "widgets.QScrollBar";
const std::string kDial = "widgets.QDial";
const std::string kSpinBox = "widgets.QSpinBox";
const std::string kLabel = "widgets.QLabel";
const std::string kButton = "widgets.QPushButton";

// Each test gets a freshly started host, so handles and connections do not carry over. The helpers
// return the host's answers as JSON for the tests to judge; make alone reports a wrong one,
// through objectOf.
class HostConnectionsTest : public HostSessionTest {
 protected:
  // The part after the dot gives the constructor's name: "widgets.QSlider" becomes
  // "widgets.NewQSlider", called with one null argument. A className without a dot would be used
  // whole, since npos + 1 is 0.
  std::uint64_t make(const std::string& className) {
    const std::string operation = "widgets.New" + className.substr(className.find('.') + 1);
    return objectOf(call(staticCall(operation, {nullptr})), className);
  }
  // Passing "___disconnect" as method sends the same three arguments, so a cut names exactly what
  // a connect named. The tests expect true for success, null for a refusal and false for a cut
  // that found no connection.
  json connect(std::uint64_t sender, const std::string& senderClass, const std::string& signal,
               std::uint64_t receiver, const std::string& receiverClass, const std::string& slot,
               const std::string& method = "___connect") {
    return call(methodCall(sender, senderClass, method, {signal, reference(receiver, receiverClass), slot}));
  }
  json value(std::uint64_t handle, const std::string& className) {
    return call(methodCall(handle, className, "Value"));
  }
  /// The lines the host wrote for what was just done.
  std::vector<std::string> linesSince(std::size_t before) { return host->settledErrorLinesFrom(before); }
};

// The cycle ends because a Qt value widget emits valueChanged only when its value changes: when
// the change comes round to the widget that started it, setValue finds the value already there and
// emits nothing.
TEST_F(HostConnectionsTest, AChainAndACycleOfValueWidgetsShowOneValueWithNoCallbackLine) {
  const auto slider = make(kSlider), scrollBar = make(kScrollBar), dial = make(kDial), spin = make(kSpinBox);
  // slider -> scroll bar -> dial -> spin box -> slider, as a Qt program wires them.
  EXPECT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)"), true);
  EXPECT_EQ(connect(scrollBar, kScrollBar, "valueChanged(int)", dial, kDial, "setValue(int)"), true);
  EXPECT_EQ(connect(dial, kDial, "valueChanged(int)", spin, kSpinBox, "setValue(int)"), true);
  EXPECT_EQ(connect(spin, kSpinBox, "valueChanged(int)", slider, kSlider, "setValue(int)"), true);
  const auto before = host->settledErrorLineCount();

  // Each number differs from the one before it, the first from the initial 0, so every step emits.
  // All lie in the default range 0 to 99 of the four widgets, so none is clamped.
  for (int v : {7, 42, 3, 99, 0}) {
    const std::uint64_t from[] = {slider, scrollBar, dial, spin};
    const std::string classes[] = {kSlider, kScrollBar, kDial, kSpinBox};
    // The value also picks where the change enters the cycle: 7 % 4 = 3 is the spin box, 42 % 4 =
    // 2 the dial, 0 the slider.
    const int which = v % 4;
    ASSERT_EQ(call(methodCall(from[which], classes[which], "SetValue", {v})), nullptr);
    EXPECT_EQ(value(slider, kSlider), v);
    EXPECT_EQ(value(scrollBar, kScrollBar), v);
    EXPECT_EQ(value(dial, kDial), v);
    EXPECT_EQ(value(spin, kSpinBox), v);
  }
  EXPECT_TRUE(linesSince(before).empty()) << "no callback line, no refusal";
}

TEST_F(HostConnectionsTest, RefusalsAreOneLineEachAndConnectNothing) {
  const auto slider = make(kSlider), scrollBar = make(kScrollBar);
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), kLabel);
  const json tooFew = call(methodCall(slider, kSlider, "___connect", {"valueChanged(int)"}));
  EXPECT_EQ(tooFew, nullptr);
  struct Case {
    std::string signal;
    std::uint64_t receiver;
    std::string receiverClass;
    std::string slot;
    std::string says;
  };
  // Each row breaks one thing, and says holds the part of the host's line that names it. The
  // setText row also shows that signatures are normalized: the request has "const QString &", the
  // line has "QString".
  const std::vector<Case> cases = {
      {"valueChanged(QString)", scrollBar, kScrollBar, "setValue(int)", "QSlider has no signal valueChanged(QString)"},
      {"valueChanged(int)", scrollBar, kScrollBar, "setNothing(int)", "QScrollBar has no slot setNothing(int)"},
      {"valueChanged(int)", label, kLabel, "setNum(double)", "the arguments of valueChanged(int) do not fit setNum(double)"},
      {"rangeChanged(int,int)", scrollBar, kScrollBar, "setRange(int,int,int)", "has no slot"},
      // The host bounds a label's rich text itself, so no connection may reach it.
      {"valueChanged(int)", label, kLabel, "setText(const QString &)", "QLabel::setText(QString) is not connectable"},
      {"", scrollBar, kScrollBar, "setValue(int)", "signal: not a signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal + " -> " + c.slot);
    // Waiting for quiet here keeps a late line of the previous case, or of the tooFew call above,
    // out of this case's count of one.
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(connect(slider, kSlider, c.signal, c.receiver, c.receiverClass, c.slot), nullptr);
    const auto lines = linesSince(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("uihost: ___connect on widgets.QSlider", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
  // A receiver that is no live object.
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(slider, kSlider, "___connect", {"valueChanged(int)", nullptr, "setValue(int)"})), nullptr);
  EXPECT_EQ(linesSince(before).size(), 1u);
  // Nothing was connected.
  ASSERT_EQ(call(methodCall(slider, kSlider, "SetValue", {12})), nullptr);
  // The slider went from 0 to 12, so a connection left by a refused case would have moved the
  // scroll bar or rewritten the label's text.
  EXPECT_EQ(value(scrollBar, kScrollBar), 0);
  EXPECT_EQ(call(methodCall(label, kLabel, "Text")), "x");
}

TEST_F(HostConnectionsTest, DisconnectCutsEveryConnectionOfTheFourAndSaysWhetherThereWasOne) {
  const auto slider = make(kSlider), scrollBar = make(kScrollBar), dial = make(kDial);
  ASSERT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)"), true);
  // Repeating a connection is answered with true as well. The single cut below must remove both,
  // which is why the second cut finds nothing and gives false.
  ASSERT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)"), true);
  ASSERT_EQ(connect(slider, kSlider, "valueChanged(int)", dial, kDial, "setValue(int)"), true);
  EXPECT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)", "___disconnect"),
            true);
  EXPECT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)", "___disconnect"),
            false);
  ASSERT_EQ(call(methodCall(slider, kSlider, "SetValue", {30})), nullptr);
  EXPECT_EQ(value(scrollBar, kScrollBar), 0) << "both connections to the scroll bar are cut";
  EXPECT_EQ(value(dial, kDial), 30) << "the dial's stays";
}

TEST_F(HostConnectionsTest, ACycleThatNeverSettlesStopsAtTheNestingLimit) {
  // clicked -> click() on the same button emits clicked again, for ever; a
  // second connection counts the levels in a spin box.
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton2", {"again", nullptr})), kButton);
  const auto spin = make(kSpinBox);
  // A spin box stops at 99 by default; the higher maximum lets a count well beyond 64 show.
  ASSERT_EQ(call(methodCall(spin, kSpinBox, "SetMaximum", {1000})), nullptr);
  ASSERT_EQ(connect(button, kButton, "clicked(bool)", spin, kSpinBox, "stepUp()"), true);
  ASSERT_EQ(connect(button, kButton, "clicked()", button, kButton, "click()"), true);
  const auto before = host->settledErrorLineCount();
  ASSERT_EQ(call(methodCall(button, kButton, "Click")), nullptr);
  const auto lines = linesSince(before);
  // Emissions 0 to 64 deep: 64 steps, and at the 65th both relays refuse.
  EXPECT_EQ(value(spin, kSpinBox), 64);
  // One line for each of the two connections: a refused click() emits nothing further, so no
  // deeper level can add more.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("uihost: the connection from QPushButton::clicked", 0), 0u) << line;
    EXPECT_NE(line.find("nests deeper than 64 levels: the slot is not called"), std::string::npos) << line;
  }
  EXPECT_EQ(call(methodCall(spin, kSpinBox, "Value")), 64) << "the host serves on";
}

TEST_F(HostConnectionsTest, AConnectionEndsWithItsReceiver) {
  const auto slider = make(kSlider), scrollBar = make(kScrollBar);
  ASSERT_EQ(connect(slider, kSlider, "valueChanged(int)", scrollBar, kScrollBar, "setValue(int)"), true);
  // deleteLater only posts the deletion, so the loop below asks for Value until the answer is no
  // longer a number, and gives up after 50 calls rather than hang.
  ASSERT_EQ(call(methodCall(scrollBar, kScrollBar, "DeleteLater")), nullptr);
  // The deletion happens at the next turn of the loop; later calls see it.
  for (int i = 0; i < 50 && call(methodCall(scrollBar, kScrollBar, "Value")).is_number(); ++i) {
  }
  ASSERT_EQ(call(methodCall(slider, kSlider, "SetValue", {5})), nullptr);
  EXPECT_EQ(value(slider, kSlider), 5);
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
