// Who may release what, on the real host: "DeleteLater" and "Destroy<Class>"
// release only what the program made; Qt's own objects (and the program's
// objects that Qt took as a part of another) are refused with one line, and
// the host serves on. A release of something that a call under way still
// uses (a modal message box's parent or its ancestor, the button whose click
// is being delivered, the group whose signal is) waits until that call has
// returned, and is then done; so does a deletion that Qt itself was asked
// for meanwhile (a close with WA_DeleteOnClose).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

const json kReturn = json::array({"___return", ""});

struct Handle {
  std::uint64_t id = 0;
  std::string className;
};

/// The handle and class of an ObjectReference answer; a failure otherwise.
Handle handleOf(const json& answer) {
  if (!answer.is_object() || !answer.contains("___pointer") || !answer.contains("___className")) {
    ADD_FAILURE() << "not an object reference: " << answer.dump();
    return {};
  }
  return {answer["___pointer"].get<std::uint64_t>(), answer["___className"].get<std::string>()};
}

json callOn(const Handle& h, const std::string& method, json args = json::array()) {
  return call(methodCall(h.id, h.className, method, std::move(args)));
}

bool isBlockRequest(const json& answer) {
  return answer.is_array() && answer.size() == 2 && answer[0] == "___block";
}

class OwnershipTest : public HostSessionTest {
 protected:
  /// Sends `message`, expects null and exactly one "uihost: " line holding
  /// `needle`.
  void expectRefused(const json& message, const std::string& needle) {
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr);
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    const auto lines = host->settledErrorLinesFrom(before);
    ASSERT_EQ(lines.size(), 1u) << message.dump();
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(needle), std::string::npos) << lines[0];
  }
  /// Sends `message`, expects null and no line.
  void expectQuietNull(const json& message) {
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr) << message.dump();
    EXPECT_EQ(host->settledErrorLineCount(), before) << message.dump();
  }
  /// True once a call on `h` is refused as "no longer exists" (Qt deletes a
  /// released object at a later turn of its event loop), within 3 s.
  bool goneWithin3s(const Handle& h) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto before = host->settledErrorLineCount();
      if (callOn(h, "ObjectName") == nullptr) {
        auto line = host->waitForErrorLine(before, [](const std::string& l) {
          return l.find("no longer exists") != std::string::npos;
        }, std::chrono::milliseconds(500));
        if (line) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  /// The host shows a new window and answers a call on it.
  void expectServesOn() {
    const Handle window = handleOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})));
    EXPECT_EQ(callOn(window, "Show"), nullptr);
    EXPECT_EQ(callOn(window, "SetWindowTitle", {"still here"}), nullptr);
    EXPECT_EQ(callOn(window, "WindowTitle"), "still here");
  }
  Handle make(const std::string& operation, json args) { return handleOf(call(staticCall(operation, std::move(args)))); }
};

TEST_F(OwnershipTest, ObjectsQtMadeAreRefusedAndStayUsable) {
  struct Row {
    std::string what;
    std::function<Handle()> find;  // asks the host for the object
    std::string line;              // what the refusal says
  };
  const std::string kQtMade = "made by Qt, not by the program";
  const std::vector<Row> rows = {
      {"the application's style", [&] { return make("widgets.QApplication_Style", json::array()); }, kQtMade},
      {"the primary screen", [&] { return make("gui.QGuiApplication_PrimaryScreen", json::array()); }, kQtMade},
      {"the input method", [&] { return make("gui.QGuiApplication_InputMethod", json::array()); }, kQtMade},
      {"the style hints", [&] { return make("gui.QGuiApplication_StyleHints", json::array()); }, kQtMade},
      {"the desktop widget", [&] { return make("widgets.QApplication_Desktop", json::array()); }, kQtMade},
      {"the application", [&] { return make("core.QCoreApplication_Instance", json::array()); },
       "the application is never released"},
      {"a main window's menu bar",
       [&] { return handleOf(callOn(make("widgets.NewQMainWindow", {nullptr, 0}), "MenuBar")); }, kQtMade},
      {"a scroll area's viewport",
       [&] { return handleOf(callOn(make("widgets.NewQScrollArea", {nullptr}), "Viewport")); }, kQtMade},
      {"an editable combo box's line edit",
       [&] {
         const Handle combo = make("widgets.NewQComboBox", {nullptr});
         callOn(combo, "SetEditable", {true});
         return handleOf(callOn(combo, "LineEdit"));
       },
       kQtMade},
      {"a menu's own action (QMenuBar::addMenu(QMenu*))",
       [&] {
         const Handle bar = make("widgets.NewQMenuBar", {nullptr});
         const Handle menu = make("widgets.NewQMenu2", {"M", nullptr});
         return handleOf(callOn(bar, "AddMenu", {reference(menu.id, menu.className)}));
       },
       kQtMade},
      {"the program's widget set as a scroll area's viewport",
       [&] {
         const Handle area = make("widgets.NewQScrollArea", {nullptr});
         const Handle widget = make("widgets.NewQWidget", {nullptr, 0});
         EXPECT_EQ(callOn(area, "SetViewport", {reference(widget.id, widget.className)}), nullptr);
         return widget;
       },
       "the viewport of a scroll area"},
      {"the program's header set on a tree view",
       [&] {
         const Handle tree = make("widgets.NewQTreeView", {nullptr});
         const Handle header = make("widgets.NewQHeaderView", {1, nullptr});
         EXPECT_EQ(callOn(tree, "SetHeader", {reference(header.id, header.className)}), nullptr);
         EXPECT_EQ(callOn(tree, "Show"), nullptr);
         return header;
       },
       "the header of a tree view"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Handle object = row.find();
    ASSERT_NE(object.id, 0u);
    expectRefused(methodCall(object.id, object.className, "DeleteLater"), row.line);
    expectServesOn();
    // Asked for again, it is the same live object.
    EXPECT_TRUE(callOn(object, "ObjectName").is_string());
  }
  expectNoSanitizerReports(*host);
}

TEST_F(OwnershipTest, TheProgramsOwnObjectsAreReleased) {
  struct Row {
    std::string what;
    std::function<Handle()> make;
    std::string release;
  };
  const std::vector<Row> rows = {
      {"a label it constructed", [&] { return make("widgets.NewQLabel2", {"x", nullptr, 0}); }, "DeleteLater"},
      {"a menu a menu bar made for it",
       [&] { return handleOf(callOn(make("widgets.NewQMenuBar", {nullptr}), "AddMenu2", {"File"})); }, "DeleteLater"},
      {"an action a menu made for it",
       [&] { return handleOf(callOn(make("widgets.NewQMenu2", {"M", nullptr}), "AddAction", {"Open"})); },
       "DeleteLater"},
      {"a menu from the hand-written menu bar operation",
       [&] {
         const Handle window = make("widgets.NewQMainWindow", {nullptr, 0});
         return handleOf(callOn(handleOf(callOn(window, "MenuBar")), "AddMenu2", {"Edit"}));
       },
       "DeleteLater"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Handle object = row.make();
    ASSERT_NE(object.id, 0u);
    expectQuietNull(methodCall(object.id, object.className, row.release));
    EXPECT_TRUE(goneWithin3s(object));
  }
  // Values and items the program made go at once.
  const Handle font = make("gui.NewQFont", json::array());
  expectQuietNull(methodCall(font.id, font.className, "DestroyQFont"));
  expectRefused(methodCall(font.id, font.className, "Family"), "no longer exists");
  const Handle item = make("widgets.NewQTreeWidgetItem", {0});
  expectQuietNull(methodCall(item.id, item.className, "DestroyQTreeWidgetItem"));
  expectRefused(methodCall(item.id, item.className, "Text", {0}), "no longer exists");
  expectServesOn();
  expectNoSanitizerReports(*host);
}

TEST_F(OwnershipTest, ReleasingWhatAModalMessageBoxUsesWaitsUntilItCloses) {
  // Released: the box's parent itself, or the window above it; with
  // DeleteLater, or by closing it with WA_DeleteOnClose set, where Qt asks
  // for the deletion itself.
  struct Row {
    std::string what;
    bool releaseAncestor;
    bool byClose;
  };
  for (const Row& row : {Row{"the parent", false, false}, Row{"the parent's window", true, false},
                         Row{"the parent, closed with WA_DeleteOnClose", false, true}}) {
    SCOPED_TRACE(row.what);
    const bool releaseAncestor = row.releaseAncestor;
    const Handle window = make("widgets.NewQMainWindow", {nullptr, 0});
    const Handle parent = make("widgets.NewQWidget", {reference(window.id, window.className), 0});
    ASSERT_EQ(callOn(window, "Show"), nullptr);
    auto box = std::async(std::launch::async, [&] {
      return call(staticCall("widgets.QMessageBox_Information",
                             {reference(parent.id, parent.className), "Title", "Text", 1024, 0}));
    });
    // The box runs its modal loop; the next calls are served inside it.
    Handle modal;
    for (int i = 0; i < 200 && modal.id == 0; ++i) {
      const json answer = call(staticCall("widgets.QApplication_ActiveModalWidget"));
      if (answer.is_object()) modal = {handleOf(answer).id, "widgets.QMessageBox"};
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(modal.id, 0u) << "no modal box appeared";
    ASSERT_EQ(box.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    const Handle released = releaseAncestor ? window : parent;
    if (row.byClose) {
      expectQuietNull(methodCall(released.id, released.className, "SetAttribute", {55 /* WA_DeleteOnClose */, true}));
      EXPECT_EQ(callOn(released, "Close"), true);
    } else {
      expectQuietNull(methodCall(released.id, released.className, "DeleteLater"));
    }
    // Still there while the box is open, after several turns of its loop.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(callOn(released, "ObjectName").is_string());
      EXPECT_TRUE(callOn(parent, "ObjectName").is_string());
    }
    EXPECT_EQ(callOn(modal, "Done", {1024}), nullptr);
    ASSERT_EQ(box.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(box.get().is_number()) << "the box's call answers once it has closed";
    EXPECT_TRUE(goneWithin3s(released)) << "the release is done once the box has closed";
    EXPECT_TRUE(goneWithin3s(parent));
    expectServesOn();
  }
  expectNoSanitizerReports(*host);
}

TEST_F(OwnershipTest, DestroyingAValueThatAModalDialogReadsWaitsUntilItCloses) {
  const Handle window = make("widgets.NewQMainWindow", {nullptr, 0});
  ASSERT_EQ(callOn(window, "Show"), nullptr);
  const Handle color = make("gui.NewQColor3", {10, 20, 30, 255});
  auto dialog = std::async(std::launch::async, [&] {
    return call(staticCall("widgets.QColorDialog_GetColor",
                           {reference(color.id, color.className), reference(window.id, window.className), "Pick", 0}));
  });
  Handle modal;
  for (int i = 0; i < 200 && modal.id == 0; ++i) {
    const json answer = call(staticCall("widgets.QApplication_ActiveModalWidget"));
    if (answer.is_object()) modal = {handleOf(answer).id, "widgets.QColorDialog"};
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(modal.id, 0u) << "no modal dialog appeared";
  expectQuietNull(methodCall(color.id, color.className, "DestroyQColor"));
  EXPECT_EQ(callOn(color, "Name"), "#0a141e") << "kept while the dialog that reads it is open";
  EXPECT_EQ(callOn(modal, "Done", {0}), nullptr);
  ASSERT_EQ(dialog.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(dialog.get().is_object()) << "the dialog's call answers its color";
  expectRefused(methodCall(color.id, color.className, "Name"), "no longer exists");
  expectServesOn();
  expectNoSanitizerReports(*host);
}

TEST_F(OwnershipTest, ReleasingTheSenderOfASignalBeingDeliveredWaitsForTheDelivery) {
  struct Row {
    std::string what;
    bool releaseGroup;  // the button group whose buttonClicked is delivered, else the clicked button
  };
  for (const Row& row : {Row{"the clicked button", false}, Row{"the group that emits", true}}) {
    SCOPED_TRACE(row.what);
    const Handle window = make("widgets.NewQMainWindow", {nullptr, 0});
    ASSERT_EQ(callOn(window, "Show"), nullptr);
    const Handle button = make("widgets.NewQPushButton2", {"b", reference(window.id, window.className)});
    const Handle group = make("widgets.NewQButtonGroup", {nullptr});
    ASSERT_EQ(callOn(group, "AddButton", {reference(button.id, button.className), -1}), nullptr);
    if (row.releaseGroup) {
      ASSERT_EQ(callOn(group, "ConnectButtonClicked", {"___REMOTE_CALLBACK___"}), nullptr);
    } else {
      ASSERT_EQ(callOn(button, "ConnectClicked", {"___REMOTE_CALLBACK___"}), nullptr);
    }
    const json blocked = callOn(button, "Click");
    ASSERT_TRUE(isBlockRequest(blocked)) << blocked.dump();

    // The handler's calls, served while the emission waits for its return.
    const Handle released = row.releaseGroup ? group : button;
    expectQuietNull(methodCall(released.id, released.className, "DeleteLater"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(callOn(released, "ObjectName").is_string()) << "kept while its emission is delivered";

    EXPECT_EQ(call(kReturn), nullptr) << "the click's own answer";
    EXPECT_TRUE(goneWithin3s(released));
    expectServesOn();
  }
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
