// The toolkit operations against the real Qt widgets: every operation that
// the program's start-up and its dialog use, each answered with the exact
// class its operation names, and the resulting state read back through the
// generic property path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>

#include "host_session.h"

namespace vorn::test {
namespace {

// Drives widgets in the host by JSON calls and keeps only the handles that come back. A
// constructor goes out as a static call, objectOf checks the class in the answer and yields the
// handle, and later calls use it as the target or wrap it in a reference as an argument. A setter
// is expected to answer null, so its effect is checked by a getter or by what becomes visible.
// Handles are local to each test, and a layout must be installed on a widget before its contents
// can show. The constant is Qt's AlignCenter: 128 for vertical plus 4 for horizontal.
constexpr int kAlignCenter = 132;

class TableOperationsTest : public HostSessionTest {};

// Creates the parts without parents, then joins them through layouts, so the visibility checks at
// the end depend on each joining step having worked in the real toolkit.
TEST_F(TableOperationsTest, BuildsTheMainWindowWithExactResultClassesAndRealState) {
  // The whole answer is kept, not just its handle, so the second call can be compared for class
  // and handle together.
  const json app = call(staticCall("core.QCoreApplication_Instance"));
  const auto appHandle = objectOf(app, "core.QCoreApplication");
  EXPECT_EQ(call(staticCall("core.QCoreApplication_Instance")), app) << "same object, same handle";

  const auto win = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
  EXPECT_NE(win, appHandle);
  const std::string W = "widgets.QMainWindow";
  EXPECT_EQ(call(methodCall(win, W, "SetWindowTitle", {"Vorn Qt Example"})), nullptr);
  EXPECT_EQ(call(methodCall(win, W, "WindowTitle")), "Vorn Qt Example");
  // Sets both dimensions in one call. A size comes back as a two-element array, width first.
  EXPECT_EQ(call(methodCall(win, W, "SetMinimumSize2", {400, 200})), nullptr);
  EXPECT_EQ(call(methodCall(win, W, "MinimumSize")), json({400, 200}));

  const auto central = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  // The central widget is installed while still empty. Its layout follows only after that layout
  // has been filled.
  EXPECT_EQ(call(methodCall(win, W, "SetCentralWidget", {reference(central, "widgets.QWidget")})), nullptr);
  const auto centralLayout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");

  // QMainWindow makes its menu bar on the first request, so a second request must find the same
  // bar instead of making another.
  const json menuBar = call(methodCall(win, W, "MenuBar"));
  const auto bar = objectOf(menuBar, "widgets.QMenuBar");
  EXPECT_EQ(call(methodCall(win, W, "MenuBar")), menuBar);
  const auto menu = objectOf(call(methodCall(bar, "widgets.QMenuBar", "AddMenu2", {"&File"})), "widgets.QMenu");
  EXPECT_EQ(call(methodCall(menu, "widgets.QMenu", "Title")), "&File");
  const auto open = objectOf(call(methodCall(menu, "widgets.QMenu", "AddAction", {"&Open"})), "widgets.QAction");
  EXPECT_EQ(call(methodCall(open, "widgets.QAction", "Text")), "&Open");
  // The callback travels as a marker string in the argument list. Only the null answer is checked
  // here; nothing triggers the action.
  EXPECT_EQ(call(methodCall(open, "widgets.QAction", "ConnectTriggered", {"___REMOTE_CALLBACK___"})), nullptr);

  const auto panel = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  // Each fixed dimension sets the minimum and maximum of that dimension alone. Height 200 and then
  // width 100 therefore leave both limits at [100, 200].
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "SetFixedHeight", {200})), nullptr);
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "SetFixedWidth", {100})), nullptr);
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "MinimumSize")), json({100, 200}));
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "MaximumSize")), json({100, 200}));
  const auto panelLayout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "SetLayout",
                            {reference(panelLayout, "widgets.QVBoxLayout")})), nullptr);

  const auto content = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto contentLayout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"Clicked: 0", nullptr, 0})), "widgets.QLabel");
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "Clicked: 0");
  // This constructor takes two arguments, one fewer than NewQLabel2; the refusals test sends it a
  // third and expects the call to be refused.
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton2", {"Click Me!", nullptr})),
                               "widgets.QPushButton");
  EXPECT_EQ(call(methodCall(button, "widgets.QPushButton", "Text")), "Click Me!");
  EXPECT_EQ(call(methodCall(button, "widgets.QPushButton", "ConnectClicked", {"___REMOTE_CALLBACK___"})), nullptr);

  const std::string V = "widgets.QVBoxLayout";
  // The arguments are the widget, its stretch and its alignment. The layout belongs to no widget
  // yet, so the button and label get their parent only when SetLayout installs it on the content
  // widget.
  EXPECT_EQ(call(methodCall(contentLayout, V, "AddWidget", {reference(button, "widgets.QPushButton"), 0, kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(contentLayout, V, "AddWidget", {reference(label, "widgets.QLabel"), 0, kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(content, "widgets.QWidget", "SetLayout", {reference(contentLayout, V)})), nullptr);
  // The panel's layout is already installed, so the content becomes the panel's child here. The
  // panel itself waits for the central layout to be installed below.
  EXPECT_EQ(call(methodCall(panelLayout, V, "AddWidget", {reference(content, "widgets.QWidget"), 0, kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(centralLayout, V, "AddWidget", {reference(panel, "widgets.QWidget"), 0, kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(central, "widgets.QWidget", "SetLayout", {reference(centralLayout, V)})), nullptr);

  // The baseline for the check after Show: without it, a button that counted as visible from the
  // start would pass unnoticed.
  EXPECT_EQ(call(methodCall(button, "widgets.QPushButton", "IsVisible")), false);
  EXPECT_EQ(call(methodCall(win, W, "Show")), nullptr);
  EXPECT_EQ(call(methodCall(win, W, "IsVisible")), true);
  // Visible only when the layouts put them inside the shown window.
  EXPECT_EQ(call(methodCall(button, "widgets.QPushButton", "IsVisible")), true);
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "IsVisible")), true);
  // The window is at least 400 wide, yet the panel keeps its fixed size instead of being stretched
  // to fill it.
  EXPECT_EQ(call(methodCall(panel, "widgets.QWidget", "Size")), json({100, 200}));

  // Repeats the text round trip on a label that is already on screen.
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "SetText", {"Clicked: 3"})), nullptr);
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")), "Clicked: 3");
}

// Covers a call whose answer is delayed: Exec stays open while other calls are served, and Accept
// supplies its result.
TEST_F(TableOperationsTest, BuildsTheDialogAndAnswersExecWithTheResultAfterAccept) {
  const auto win = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
  call(methodCall(win, "widgets.QMainWindow", "Show"));
  const std::string D = "widgets.QDialog";
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(win, "widgets.QMainWindow"), 0})), D);
  EXPECT_EQ(call(methodCall(dialog, D, "SetWindowTitle", {"Custom Message"})), nullptr);
  EXPECT_EQ(call(methodCall(dialog, D, "WindowTitle")), "Custom Message");
  EXPECT_EQ(call(methodCall(dialog, D, "SetFixedSize2", {300, 150})), nullptr);
  EXPECT_EQ(call(methodCall(dialog, D, "MaximumSize")), json({300, 150}));

  const auto dialogLayout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto iconLabel = objectOf(call(staticCall("widgets.NewQLabel", {nullptr, 0})), "widgets.QLabel");
  // The path names a Qt resource that does not exist. The icon is still made and gets a handle;
  // the failure shows only in the pixmap taken from it.
  const auto icon = objectOf(call(staticCall("gui.NewQIcon5", {":/path/to/your/icon.png"})), "gui.QIcon");
  // Asks for 64 by 64 in mode 0 and state 1, Qt's Normal and Off.
  const auto pixmap = objectOf(call(methodCall(icon, "gui.QIcon", "Pixmap2", {64, 64, 0, 1})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "IsNull")), true) << "no such resource";
  // A null pixmap is still a valid object to refer to, so the label must accept it.
  EXPECT_EQ(call(methodCall(iconLabel, "widgets.QLabel", "SetPixmap", {reference(pixmap, "gui.QPixmap")})), nullptr);
  EXPECT_EQ(call(methodCall(iconLabel, "widgets.QLabel", "SetAlignment", {kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(iconLabel, "widgets.QLabel", "Alignment")), kAlignCenter);
  EXPECT_EQ(call(methodCall(dialogLayout, "widgets.QVBoxLayout", "AddWidget",
                            {reference(iconLabel, "widgets.QLabel"), 0, kAlignCenter})), nullptr);

  const auto message = objectOf(call(staticCall("widgets.NewQLabel2", {"This is a custom, modern message box.", nullptr, 0})),
                                "widgets.QLabel");
  EXPECT_EQ(call(methodCall(message, "widgets.QLabel", "SetStyleSheet", {"font-size: 16px; color: black;"})), nullptr);
  EXPECT_EQ(call(methodCall(message, "widgets.QLabel", "StyleSheet")), "font-size: 16px; color: black;");
  call(methodCall(dialogLayout, "widgets.QVBoxLayout", "AddWidget", {reference(message, "widgets.QLabel"), 0, kAlignCenter}));

  // The row is filled before it is nested, and the button gets the dialog as its parent only once
  // the outer layout is installed.
  const auto row = objectOf(call(staticCall("widgets.NewQHBoxLayout")), "widgets.QHBoxLayout");
  const auto close = objectOf(call(staticCall("widgets.NewQPushButton2", {"Close", nullptr})), "widgets.QPushButton");
  EXPECT_EQ(call(methodCall(row, "widgets.QHBoxLayout", "AddWidget", {reference(close, "widgets.QPushButton"), 0, kAlignCenter})), nullptr);
  EXPECT_EQ(call(methodCall(dialogLayout, "widgets.QVBoxLayout", "AddLayout", {reference(row, "widgets.QHBoxLayout"), 0})), nullptr);
  EXPECT_EQ(call(methodCall(dialog, D, "SetLayout", {reference(dialogLayout, "widgets.QVBoxLayout")})), nullptr);

  // Exec blocks its caller, so it runs on a second thread while this one goes on calling the host.
  // The future comes from std::async, so its destructor waits for that thread.
  auto exec = std::async(std::launch::async, [&] { return call(methodCall(dialog, D, "Exec")); });
  // Here a timeout is the passing result. The wait also gives the dialog time to open before the
  // checks below.
  EXPECT_EQ(exec.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "Exec answers only when the dialog has finished";
  EXPECT_EQ(call(methodCall(dialog, D, "IsVisible")), true);
  // Nothing above made the dialog modal; running it through Exec does.
  EXPECT_EQ(call(methodCall(dialog, D, "IsModal")), true);
  EXPECT_EQ(call(methodCall(close, "widgets.QPushButton", "IsVisible")), true) << "the nested row is in the dialog";

  // Accept gets its own null answer, while the value 1 goes to the pending Exec call.
  EXPECT_EQ(call(methodCall(dialog, D, "Accept")), nullptr);
  // Asserted so that get below is reached only with a result ready and cannot block.
  ASSERT_EQ(exec.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(exec.get(), 1) << "QDialog::Accepted";
  EXPECT_EQ(call(methodCall(dialog, D, "IsVisible")), false);
}

TEST_F(TableOperationsTest, AnswersSizeHintsAndLayoutMarginsThatAWidthCanBeWorkedOutFrom) {
  const std::string L = "widgets.QLabel", V = "widgets.QVBoxLayout";
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"Clicked: 9", nullptr, 0})), L);
  const json narrow = call(methodCall(label, L, "SizeHint"));
  // Checks the shape first, because the lines below index the array and convert its elements to
  // int.
  ASSERT_TRUE(narrow.is_array() && narrow.size() == 2 && narrow[0].is_number_integer() &&
              narrow[1].is_number_integer()) << narrow.dump();
  EXPECT_GT(narrow[0].get<int>(), 0);
  EXPECT_GT(narrow[1].get<int>(), 0);
  // The hint follows the text at once, with no event processed in between.
  call(methodCall(label, L, "SetText", {"Clicked: 1000000"}));
  const json wide = call(methodCall(label, L, "SizeHint"));
  ASSERT_TRUE(wide.is_array() && wide.size() == 2) << wide.dump();
  // The text grows from 10 to 16 characters on a single line, so the width must rise while the
  // height stays the same.
  EXPECT_GT(wide[0].get<int>(), narrow[0].get<int>());
  EXPECT_EQ(wide[1], narrow[1]);

  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), V);
  EXPECT_EQ(call(methodCall(layout, V, "ContentsMargins")), json({0, 0, 0, 0})) << "no widget's yet";
  const auto panel = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  call(methodCall(panel, "widgets.QWidget", "SetLayout", {reference(layout, V)}));
  const json margins = call(methodCall(layout, V, "ContentsMargins"));
  const json side = call(methodCall(layout, V, "Margin"));  // the style's, when all four are equal
  ASSERT_TRUE(side.is_number_integer()) << side.dump();
  EXPECT_GT(side.get<int>(), 0);
  // The style picks the number, so the test compares the two getters with each other: a side of 9
  // would require [9, 9, 9, 9].
  EXPECT_EQ(margins, json({side, side, side, side}));
  // Without an argument this getter answers an array, so null here shows that the call was
  // refused.
  EXPECT_EQ(call(methodCall(layout, V, "ContentsMargins", {1})), nullptr) << "takes no argument";
}

// The counterpart of the missing icon in the dialog test: a real file must give a pixmap that is
// not null, and that pixmap must survive being set on a label and read back.
TEST_F(TableOperationsTest, RendersAnIconFromAnImageFile) {
  // A 2x3 RGBA PNG.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xB9, 0xEA, 0xDE,
      0x81, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
      0x1F, 0x84, 0x19, 0x30, 0x18, 0x00, 0xA1, 0x79, 0x0B, 0xF5, 0x4D, 0xC4, 0x9A, 0x07, 0x00, 0x00,
      0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The process id keeps test processes running at the same time from sharing one file.
  const std::string path = ::testing::TempDir() + "uihost-icon-" + std::to_string(::getpid()) + ".png";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // host opens the path. Binary mode keeps them unaltered.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);

  const auto icon = objectOf(call(staticCall("gui.NewQIcon5", {path})), "gui.QIcon");
  const auto pixmap = objectOf(call(methodCall(icon, "gui.QIcon", "Pixmap2", {64, 64, 0, 1})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "IsNull")), false);
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Width")), 2) << "an icon is never scaled up";
  // Width and height differ in this image, so an answer with the two swapped would fail.
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Height")), 3);
  const auto label = objectOf(call(staticCall("widgets.NewQLabel", {nullptr, 0})), "widgets.QLabel");
  call(methodCall(label, "widgets.QLabel", "SetPixmap", {reference(pixmap, "gui.QPixmap")}));
  // Reads the pixmap back from the label, under whatever handle the host gives it, and checks its
  // height to show that the image arrived.
  const auto shown = objectOf(call(methodCall(label, "widgets.QLabel", "Pixmap")), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(shown, "gui.QPixmap", "Height")), 3);
  // The checks above are EXPECTs, which do not leave the test when they fail, so the file is still
  // removed.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vorn::test
