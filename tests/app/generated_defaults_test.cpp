// The generated wrappers' default arguments: a call that leaves arguments
// out sends Qt's own defaults for them, so the message is the one the full
// call sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "vorn/error.h"
#include "vorn/qt/QColor.h"
#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QGraphicsRectItem.h"
#include "vorn/qt/QGraphicsScene.h"
#include "vorn/qt/QGridLayout.h"
#include "vorn/qt/QInputDialog.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QMessageBox.h"
#include "vorn/qt/QStatusBar.h"
#include "vorn/qt/QTextCursor.h"
#include "vorn/qt/QTextDocument.h"
#include "vorn/qt/QVBoxLayout.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeHostLink;

// Each call here goes to a fake host, and the text of the one message it sends is what gets
// compared. The fixture's sentBy() queues an answer, runs the call and picks out the body that was
// added, so a test is a table of calls run one after another on one host. The first test holds
// short calls against bodies written out as literals, and the second holds them against the same
// call with its arguments spelled out.
class GeneratedDefaults : public ::testing::Test {
 protected:
  /// The one body that `call` sends, whatever the stand-in answers.
  std::string sentBy(const std::function<void()>& call) {
    // One answer is queued for each call because one message is expected. What the call makes of
    // the null does not matter here, only what it sent.
    host_.queueAnswers({"null"});
    // The host keeps the bodies of earlier calls in the same test, so the new one is found by
    // counting from here.
    const std::size_t before = bodies().size();
    try {
      // A null answer can make a call give up with OperationAbandoned. The body is recorded by
      // then, so the exception is swallowed and the check goes on.
      call();
    } catch (const OperationAbandoned&) {
    }
    const auto sent = bodies();
    // A call that sent nothing yields "(0 messages)", which no expected body can equal because
    // those start with a bracket. A failure then shows the count instead of an older call's body.
    if (sent.size() != before + 1) return "(" + std::to_string(sent.size() - before) + " messages)";
    return sent.back();
  }
  std::vector<std::string> bodies() const { return host_.bodiesTo("/syncCallIntoLocal"); }
  FakeHostLink host_;
  ConsoleCapture console_;
};

// The expected bodies are literals, so a default that is wrong in both the short and the full form
// of a call would still show up here.
TEST_F(GeneratedDefaults, LeftOutArgumentsTravelAsQtsDefaults) {
  // The handles 3 to 12 are made up, and each is the second element of the bodies its object
  // sends. The numbers differ so that a message sent for the wrong object cannot match.
  const QStatusBar statusBar(makeProxy<qt::QStatusBar>(3).object());
  const QVBoxLayout column(makeProxy<qt::QVBoxLayout>(4).object());
  const QGridLayout grid(makeProxy<qt::QGridLayout>(5).object());
  const QLabel label(makeProxy<qt::QLabel>(6).object());
  const QComboBox combo(makeProxy<qt::QComboBox>(7).object());
  const QMainWindow window(makeProxy<qt::QMainWindow>(8).object());
  const QColor color(makeProxy<qt::QColor>(9).object());
  const QGraphicsScene scene(makeProxy<qt::QGraphicsScene>(10).object());
  const QGraphicsRectItem rect(makeProxy<qt::QGraphicsRectItem>(11).object());
  const QTextDocument document(makeProxy<qt::QTextDocument>(12).object());
  // An object passed as an argument travels as its class and handle, here those of the label made
  // above.
  const std::string labelArgument = R"({"___className":"widgets.QLabel","___pointer":6})";
  struct Case {
    std::function<void()> call;
    std::string body;
  };
  // A member's body carries handle, class, method and then the arguments: showMessage("Ready") on
  // handle 3 ends in "Ready",0, where the 0 is the argument left out. Constructors and static
  // functions have no handle, so their name stands third between empty strings.
  const std::vector<Case> cases = {
      // Null parents and empty window flags.
      {[] { QLabel::create(); }, R"(["","","widgets.NewQLabel","",null,0])"},
      {[] { QLabel::create("Ready"); }, R"(["","","widgets.NewQLabel2","","Ready",null,0])"},
      {[] { QMainWindow::create(); }, R"(["","","widgets.NewQMainWindow","",null,0])"},
      // Numbers, and enumeration values as Qt's enums number them.
      {[&] { statusBar.showMessage("Ready"); }, R"(["",3,"widgets.QStatusBar","ShowMessage","Ready",0])"},
      {[&] { column.addWidget(&label); }, R"(["",4,"widgets.QVBoxLayout","AddWidget",)" + labelArgument + ",0,0]"},
      {[&] { grid.addWidget(&label, 1, 2); },
       R"(["",5,"widgets.QGridLayout","AddWidget2",)" + labelArgument + ",1,2,0]"},
      {[&] { color.lighter(); }, R"(["",9,"gui.QColor","Lighter",150])"},
      {[&] { window.addToolBarBreak(); },  // Qt::TopToolBarArea
       R"(["",8,"widgets.QMainWindow","AddToolBarBreak",4])"},
      {[&] { document.find("NAME"); }, R"(["",12,"gui.QTextDocument","Find","NAME",0,0])"},
      // Flags: Qt::MatchExactly | Qt::MatchCaseSensitive, QMessageBox::Ok,
      // Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, every scene layer.
      {[&] { combo.findText("x"); }, R"(["",7,"widgets.QComboBox","FindText","x",16])"},
      {[] { QMessageBox::information(nullptr, "Title", "Text"); },
       R"(["","","widgets.QMessageBox_Information","",null,"Title","Text",1024,0])"},
      {[] { QMessageBox::create(QMessageBox::Question, "Title", "Text"); },
       R"(["","","widgets.NewQMessageBox2","",4,"Title","Text",0,null,259])"},
      {[&] { scene.invalidate(); }, R"(["",10,"widgets.QGraphicsScene","Invalidate2",[0,0,0,0],65535])"},
      // bool, empty text, empty variant, null out parameter.
      {[&] { label.setWindowFlag(Qt::Window); }, R"(["",6,"widgets.QLabel","SetWindowFlag",1,true])"},
      {[] { QMessageBox::aboutQt(nullptr); }, R"(["","","widgets.QMessageBox_AboutQt","",null,""])"},
      {[&] { combo.addItem("x"); }, R"(["",7,"widgets.QComboBox","AddItem","x",null])"},
      {[] { QInputDialog::getInt(nullptr, "Title", "Count"); },
       R"(["","","widgets.QInputDialog_GetInt","",null,"Title","Count",0,-2147483647,2147483647,1,null,0])"},
      // Plain values: Qt's QSize() is the invalid -1 by -1.
      {[&] { rect.setCacheMode(QGraphicsItem::ItemCoordinateCache); }, R"(["",11,"widgets.QGraphicsRectItem","SetCacheMode",1,[-1,-1]])"},
  };
  for (const Case& c : cases) EXPECT_EQ(sentBy(c.call), c.body);
}

TEST_F(GeneratedDefaults, AShortCallSendsWhatTheFullCallSends) {
  const QStatusBar statusBar(makeProxy<qt::QStatusBar>(3).object());
  const QLabel label(makeProxy<qt::QLabel>(6).object());
  const QComboBox combo(makeProxy<qt::QComboBox>(7).object());
  const QWidget* noParent = nullptr;
  // Each pair holds the short call first and then the same call with the defaults written out.
  const std::vector<std::pair<std::function<void()>, std::function<void()>>> pairs = {
      {[&] { statusBar.showMessage("Ready"); }, [&] { statusBar.showMessage("Ready", 0); }},
      {[] { QLabel::create("t"); }, [&] { QLabel::create("t", noParent, Qt::Widget); }},
      {[&] { combo.findData(Value(3)); }, [&] { combo.findData(Value(3), 256, Qt::MatchExactly | Qt::MatchCaseSensitive); }},
      {[] { QInputDialog::getDouble(nullptr, "T", "L"); },
       [&] { QInputDialog::getDouble(noParent, "T", "L", 0.0, -2147483647.0, 2147483647.0, 1, nullptr, Qt::WindowFlags()); }},
      {[] { QInputDialog::getText(nullptr, "T", "L"); },
       [&] { QInputDialog::getText(noParent, "T", "L", QLineEditEnums::Normal, "", nullptr, Qt::WindowFlags(), Qt::ImhNone); }},
  };
  for (const auto& [shortCall, fullCall] : pairs) {
    // The short call's body is kept, since running it again would add another message.
    const std::string sent = sentBy(shortCall);
    EXPECT_EQ(sent, sentBy(fullCall));
    // Without this check a pair in which neither call sent anything would pass, as both sides
    // would be "(0 messages)".
    EXPECT_EQ(sent.front(), '[') << sent;
  }
}

}  // namespace
}  // namespace vorn
