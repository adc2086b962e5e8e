// The generated typed API (include/vorn/qt/) in-process against an in-process host:
// the messages its wrappers send (the overload suffix only on the wire, the
// receiver's own class, the argument kinds), its answer rules (declared
// class or derived, numbers, texts, arrays) and its signal handlers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit_call.h"
#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QColor.h"
#include "vorn/qt/QFileDialog.h"
#include "vorn/qt/QFormLayout.h"
#include "vorn/qt/QInputDialog.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QGraphicsRectItem.h"
#include "vorn/qt/QGraphicsScene.h"
#include "vorn/qt/QListWidget.h"
#include "vorn/qt/QListWidgetItem.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QRect.h"
#include "vorn/qt/QRectF.h"
#include "vorn/qt/QSize.h"
#include "vorn/qt/QSpinBox.h"
#include "vorn/qt/QCoreApplication.h"
#include "callbacks/run_callback.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeHostLink;

// The tests queue the host's answers themselves, and the calls take them in order, so each list of
// answers has to match the calls that follow it.
class GeneratedApi : public ::testing::Test {
 protected:
  // Only requests to the single-call endpoint are listed here.
  std::vector<std::string> bodies() const { return host_.bodiesTo("/syncCallIntoLocal"); }
  FakeHostLink host_;
  ConsoleCapture console_;
};

// Runs a table of calls and compares each one's message with the expected text. The class sent is
// that of the wrapper used, even where a base class declares the method: setText on a push button
// goes as widgets.QPushButton.
TEST_F(GeneratedApi, WrappersSendTheWireNamesWithTheReceiversOwnClass) {
  // These objects wrap handles made up by the test, so no constructor messages precede the cases.
  const QPushButton button(makeProxy<qt::QPushButton>(7).object());
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QSize size(3, 4);
  const QFont font(makeProxy<qt::QFont>(9).object());
  // Typed as a widget pointer, so one variable serves both as a missing buddy and as a missing
  // parent; it goes out as null.
  const QWidget* none = nullptr;
  const QGraphicsScene scene(makeProxy<qt::QGraphicsScene>(30).object());
  const QGraphicsRectItem rect(makeProxy<qt::QGraphicsRectItem>(31).object());
  const QMenu menu(makeProxy<qt::QMenu>(20).object());
  const QAction action(makeProxy<qt::QAction>(21).object());
  // Not const, because getOpenFileName takes its address as an out parameter. The text it holds is
  // sent along with the call.
  std::string filter = "Texts *.txt";
  struct Case {
    std::function<void()> call;
    std::string body;
  };
  // Overloads are told apart by a number on the wire only: setNum(2) goes as SetNum and
  // setNum(2.5) as SetNum2. The lambdas hold references to the objects above, so the table must
  // not outlive them.
  const std::vector<Case> cases = {
      {[&] { button.setText("go"); }, R"(["",7,"widgets.QPushButton","SetText","go"])"},  // QAbstractButton's
      {[&] { label.setNum(2); }, R"(["",8,"widgets.QLabel","SetNum",2])"},
      {[&] { label.setNum(2.5); }, R"(["",8,"widgets.QLabel","SetNum2",2.5])"},
      {[&] { label.setAlignment(Qt::AlignCenter); }, R"(["",8,"widgets.QLabel","SetAlignment",132])"},
      {[&] { label.setBuddy(&button); },
       R"(["",8,"widgets.QLabel","SetBuddy",{"___className":"widgets.QPushButton","___pointer":7}])"},
      {[&] { label.setBuddy(none); }, R"(["",8,"widgets.QLabel","SetBuddy",null])"},
      // Plain values go as their arrays.
      {[&] { label.setMinimumSize(size); }, R"(["",8,"widgets.QLabel","SetMinimumSize",[3,4]])"},
      {[&] { label.setGeometry(QRect(1, 2, 30, 40)); }, R"(["",8,"widgets.QLabel","SetGeometry2",[1,2,30,40]])"},
      {[&] { scene.setSceneRect(QRectF(0.5, 0, 10, 20)); },
       R"(["",30,"widgets.QGraphicsScene","SetSceneRect",[0.5,0,10,20]])"},
      {[&] { label.setFont(font); },
       R"(["",8,"widgets.QLabel","SetFont",{"___className":"gui.QFont","___pointer":9}])"},
      {[&] { label.setMinimumSize(3, 4); }, R"(["",8,"widgets.QLabel","SetMinimumSize2",3,4])"},
      {[&] { QLabel::create("t", none, Qt::Widget); }, R"(["","","widgets.NewQLabel2","","t",null,0])"},
      {[&] { QCoreApplication::setApplicationName("x"); },
       R"(["","","core.QCoreApplication_SetApplicationName","","x"])"},
      {[&] { font.destroy(); }, R"(["",9,"gui.QFont","DestroyQFont"])"},
      {[&] { button.disconnectClicked(); }, R"(["",7,"widgets.QPushButton","DisconnectClicked"])"},
      // Items: handles like objects, with a Destroy of their own.
      {[&] { scene.addItem(&rect); },
       R"(["",30,"widgets.QGraphicsScene","AddItem",{"___className":"widgets.QGraphicsRectItem","___pointer":31}])"},
      {[&] { rect.setPos(1.5, 2); }, R"(["",31,"widgets.QGraphicsRectItem","SetPos2",1.5,2])"},
      {[&] { rect.destroy(); }, R"(["",31,"widgets.QGraphicsRectItem","DestroyQGraphicsRectItem"])"},
      // An out parameter goes as the value its variable holds, or null when not wanted.
      {[&] { QFileDialog::getOpenFileName(none, "Open", "", "*.txt", nullptr, QFileDialog::Options()); },
       R"(["","","widgets.QFileDialog_GetOpenFileName","",null,"Open","","*.txt",null,0])"},
      {[&] { QFileDialog::getOpenFileName(none, "Open", "", "*.txt", &filter, QFileDialog::Options()); },
       R"(["","","widgets.QFileDialog_GetOpenFileName","",null,"Open","","*.txt","Texts *.txt",0])"},
      // A base overload that the class hides goes by its qualified name.
      {[&] { menu.addAction(&action); },
       R"(["",20,"widgets.QMenu","QWidget::AddAction",{"___className":"widgets.QAction","___pointer":21}])"},
      {[&] { menu.addAction("text"); }, R"(["",20,"widgets.QMenu","AddAction","text"])"},
  };
  for (const Case& c : cases) {
    // One null is queued for each case. Calls that return nothing accept it, but one that needs an
    // object or a text may give up, which is why OperationAbandoned is swallowed: only the request
    // matters here.
    host_.queueAnswers({"null"});
    const std::size_t before = bodies().size();
    try {
      c.call();
    } catch (const OperationAbandoned&) {
    }
    const auto sent = bodies();
    // Exactly one more request must have arrived. Otherwise the last body could belong to an
    // earlier case, and comparing it would mislead.
    ASSERT_EQ(sent.size(), before + 1) << c.body;
    EXPECT_EQ(sent.back(), c.body);
  }
}

// Goes through good answers first and then broken ones. Every broken answer must throw and leave
// one line on the error stream, and the counts of lines below add up over the whole test.
TEST_F(GeneratedApi, AnswersMustHaveTheDeclaredKind) {
  const QLineEdit edit(makeProxy<qt::QLineEdit>(5).object());
  const QSpinBox spin(makeProxy<qt::QSpinBox>(6).object());
  const QComboBox combo(makeProxy<qt::QComboBox>(4).object());
  const QGraphicsScene scene(makeProxy<qt::QGraphicsScene>(30).object());
  // These serve the next four reads in order: text, value and parentWidget twice.
  host_.queueAnswers({R"("typed")", "41.9", R"({"___className":"widgets.QPushButton","___pointer":12})", "null"});
  EXPECT_EQ(edit.text(), "typed");
  // A number with a fraction is accepted for an integer and cut off, so 41.9 is read as 41.
  EXPECT_EQ(spin.value(), 41);
  // An object of a class derived from the declared one keeps its own class.
  const QWidget parent = edit.parentWidget();
  EXPECT_EQ(parent.remoteClassName(), "widgets.QPushButton");
  EXPECT_EQ(parent.remoteHandle(), 12u);
  EXPECT_TRUE(edit.parentWidget().isNullObject()) << "null stands for no object";
  // An item answers as its wrapper.
  const QListWidget list(makeProxy<qt::QListWidget>(13).object());
  host_.queueAnswers({R"({"___className":"widgets.QListWidgetItem","___pointer":40})"});
  const QListWidgetItem item = list.item(0);
  EXPECT_EQ(item.remoteClassName(), "widgets.QListWidgetItem");
  EXPECT_EQ(item.remoteHandle(), 40u);

  // Plain values come as their arrays.
  host_.queueAnswers({"[30,40]", "[1,2,30,40]", "[0.5,0.0,10.25,20.0]"});
  EXPECT_EQ(edit.sizeHint(), QSize(30, 40));
  EXPECT_EQ(edit.geometry(), QRect(1, 2, 30, 40));
  EXPECT_EQ(scene.sceneRect(), QRectF(0.5, 0, 10.25, 20));
  // In order: too few numbers, an object where an array is due, a text among the numbers, and
  // null. Unlike an object result, a plain value cannot be null.
  host_.queueAnswers({"[30]", R"({"___className":"core.QSize","___pointer":3})", R"([1,"2",3,4])", "null"});
  EXPECT_THROW(edit.sizeHint(), OperationAbandoned);
  EXPECT_THROW(edit.sizeHint(), OperationAbandoned);
  EXPECT_THROW(edit.geometry(), OperationAbandoned);
  EXPECT_THROW(scene.sceneRect(), OperationAbandoned);
  EXPECT_EQ(console_.err().size(), 4u);
  EXPECT_EQ(console_.err()[0], R"(uihost answered "SizeHint" with [30], expected an array of 2 numbers)");

  // Broken answers: one line each, and the operation gives up.
  host_.queueAnswers({"5", R"("x")", R"({"___className":"core.QObject","___pointer":3})", "true"});
  EXPECT_THROW(edit.text(), OperationAbandoned);
  EXPECT_THROW(spin.value(), OperationAbandoned);
  EXPECT_THROW(edit.parentWidget(), OperationAbandoned);  // a base class is not a QWidget
  // The answer here is true: a boolean does not pass for a number.
  EXPECT_THROW(combo.count(), OperationAbandoned);
  const auto lines = console_.err();
  // Four lines from the broken plain values and four from the group just above. Index 6 is
  // therefore the third of the second group, the refused parent.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], R"(uihost answered "ParentWidget" with {"___className":"core.QObject","___pointer":3}, )"
                      R"(expected an object of class "widgets.QWidget")");
}

// A call with out parameters is answered by an array: the result first, then one element for each
// out parameter. A variable's value goes out with the call and is overwritten from the answer.
TEST_F(GeneratedApi, OutParametersAreFilledFromTheAnswersArray) {
  const QWidget parent(makeProxy<qt::QWidget>(3).object());
  const QColor color(makeProxy<qt::QColor>(4).object());
  bool ok = false;
  // For [7,true], 7 is the result of getInt and true goes into ok. The last answer has null in
  // that place, since the third call passes no variable.
  host_.queueAnswers({"[7,true]", "[0,false]", "[5,null]"});
  EXPECT_EQ(QInputDialog::getInt(&parent, "T", "L", 1, 0, 10, 1, &ok), 7);
  EXPECT_TRUE(ok);
  EXPECT_EQ(QInputDialog::getInt(&parent, "T", "L", 1, 0, 10, 1, &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(QInputDialog::getInt(&parent, "T", "L", 5), 5) << "not wanted: no variable to fill";
  // The call gave only the parent, the two texts and the value 5. The bounds, the step of 1, the
  // null for ok and the final 0 are default arguments, which are sent in full.
  EXPECT_EQ(bodies().back(), R"(["","","widgets.QInputDialog_GetInt","",{"___className":"widgets.QWidget","___pointer":3},)"
                             R"("T","L",5,-2147483647,2147483647,1,null,0])");
  // Starting at -1 makes the values visible in the message and shows afterwards that each one was
  // replaced.
  int red = -1, green = -1, blue = -1;
  // getRgb returns nothing, so the result's place holds null. Then come red, green and blue, and a
  // null for the alpha that was not asked for.
  host_.queueAnswers({"[null,10,20,30,null]"});
  color.getRgb(&red, &green, &blue);  // alpha not wanted
  EXPECT_EQ(bodies().back(), R"(["",4,"gui.QColor","GetRgb",-1,-1,-1,null])");
  EXPECT_EQ(std::vector<int>({red, green, blue}), std::vector<int>({10, 20, 30}));
  // An enumeration's out parameter is of its own enum type, sent and filled as its number.
  const QFormLayout form(makeProxy<qt::QFormLayout>(5).object());
  int row = -1;
  // LabelRole goes out as 0, the last number of the expected body, and the 1 in the answer comes
  // back as FieldRole.
  QFormLayout::ItemRole role = QFormLayout::LabelRole;
  host_.queueAnswers({"[null,2,1]"});
  form.getItemPosition(4, &row, &role);
  EXPECT_EQ(bodies().back(), R"(["",5,"widgets.QFormLayout","GetItemPosition",4,-1,0])");
  EXPECT_EQ(row, 2);
  EXPECT_EQ(role, QFormLayout::FieldRole);
  EXPECT_TRUE(console_.err().empty());

  // An answer of another form: one line, and the operation gives up.
  host_.queueAnswers({"7", "[7]", R"([7,"yes"])"});
  // The three answers fail in different ways: 7 is no array, [7] lacks the element for ok, and in
  // [7,"yes"] that element is a text instead of a boolean.
  EXPECT_THROW(QInputDialog::getInt(&parent, "T", "L", 1, 0, 10, 1, &ok), OperationAbandoned);
  EXPECT_THROW(QInputDialog::getInt(&parent, "T", "L", 1, 0, 10, 1, &ok), OperationAbandoned);
  EXPECT_THROW(QInputDialog::getInt(&parent, "T", "L", 1, 0, 10, 1, &ok), OperationAbandoned);
  const auto lines = console_.err();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"(uihost answered "widgets.QInputDialog_GetInt" with 7, )"
                      R"(expected an array of the result and 1 out parameter)");
}

// Connects handlers with a text, an integer and no argument, then plays the host by passing
// callback payloads straight to runCallback.
TEST_F(GeneratedApi, SignalHandlersGetArgumentsOfTheSignalsKinds) {
  const QLineEdit edit(makeProxy<qt::QLineEdit>(21).object());
  const QSpinBox spin(makeProxy<qt::QSpinBox>(22).object());
  // One null for each of the three connect messages.
  host_.queueAnswers({"null", "null", "null"});
  std::string text;
  std::int64_t value = 0;
  int returns = 0;
  edit.connectTextChanged([&](std::string t) { text = t; });
  spin.connectValueChanged([&](std::int64_t v) { value = v; });
  spin.connectEditingFinished([&] { ++returns; });
  const auto sent = bodies();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], R"(["",21,"widgets.QLineEdit","ConnectTextChanged","___REMOTE_CALLBACK___"])");
  EXPECT_EQ(sent[1], R"(["",22,"widgets.QSpinBox","ConnectValueChanged","___REMOTE_CALLBACK___"])");

  // The payload holds the handle, the connect operation's name as key, and then the signal's
  // arguments. The result is empty because the handler returns nothing.
  EXPECT_EQ(runCallback(R"([21,"ConnectTextChanged","hello"])"), "");
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(runCallback(R"([22,"ConnectValueChanged",17])"), "");
  EXPECT_EQ(value, 17);
  // A signal without arguments has a payload of just the handle and the key.
  EXPECT_EQ(runCallback(R"([22,"ConnectEditingFinished"])"), "");
  EXPECT_EQ(returns, 1);
  // A kind the signal does not have is not passed on.
  runCallback(R"([22,"ConnectValueChanged","17"])");
  EXPECT_EQ(value, 17);
}

}  // namespace
}  // namespace vorn
