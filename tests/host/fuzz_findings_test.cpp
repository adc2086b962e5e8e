// Calls that the toolkit fuzzer found crashing the host, each on the real
// host: members that are not served because they tear down or take over
// what the whole process shares, and members that Qt serves only in some
// states of their receiver. Each is refused with one line, and the host
// lives and serves the next call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

class FuzzFindingsTest : public HostSessionTest {
 protected:
  /// Posts `message`; expects the answer null and exactly one new line on
  /// standard error, which it gives back.
  std::string expectRefused(const json& message) {
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr);
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    auto lines = host->settledErrorLinesFrom(before, std::chrono::milliseconds(120));
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    return lines[0];
  }

  void expectServing() {
    EXPECT_NE(objectOf(call(staticCall("core.QCoreApplication_Instance")), "core.QCoreApplication"), 0u);
  }

  /// Waits until the host refuses the QObject `handle` as gone (a release
  /// is deferred to the host's event loop).
  void waitUntilGone(std::uint64_t handle, const std::string& className) {
    for (int tries = 0; tries < 100; ++tries) {
      if (call(methodCall(handle, className, "ObjectName")).is_null()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << className << " " << handle << " was not released";
  }
};

TEST_F(FuzzFindingsTest, ProcessWideMembersAreNotServed) {
  struct Case {
    json message;
    std::string why;
  };
  const std::vector<Case> cases = {
      // Freed Qt's colour maps; the next QColormap_Instance read freed memory.
      {staticCall("widgets.QColormap_Cleanup"), "colour maps freed under the application"},
      {staticCall("widgets.QColormap_Initialize"), "colour maps set up a second time"},
      // Replaced the message handler through which Qt's warnings reach the
      // program as "uihost: qt: " lines.
      {staticCall("widgets.QErrorMessage_QtHandler"), "the process's message handler replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string line = expectRefused(c.message);
    EXPECT_NE(line.find(c.message[2].get<std::string>()), std::string::npos) << line;
    expectServing();
  }

  // The colour maps still work, and Qt's warnings still come through the host.
  const auto colormap = objectOf(call(staticCall("widgets.QColormap_Instance", {-1})), "widgets.QColormap");
  EXPECT_GT(call(methodCall(colormap, "widgets.QColormap", "Depth")).get<int>(), 0);
  const auto widget = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto first = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto second = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  ASSERT_EQ(call(methodCall(widget, "widgets.QWidget", "SetLayout", {reference(first, "widgets.QVBoxLayout")})),
            nullptr);
  const auto before = host->settledErrorLineCount();
  call(methodCall(widget, "widgets.QWidget", "SetLayout", {reference(second, "widgets.QVBoxLayout")}));
  const auto warnings = host->settledErrorLinesFrom(before);
  ASSERT_FALSE(warnings.empty()) << "Qt warns about a second layout";
  EXPECT_EQ(warnings[0].rfind("uihost: qt: ", 0), 0u) << warnings[0];
}

TEST_F(FuzzFindingsTest, MembersThatCrashQtInSomeStatesAreRefusedInThem) {
  // A theme icon that was not found: its engine is null, and Qt's setIsMask
  // wrote through the private part it had just dropped.
  const auto missing = objectOf(call(staticCall("gui.QIcon_FromTheme", {"no-such-theme-icon"})), "gui.QIcon");
  EXPECT_NE(expectRefused(methodCall(missing, "gui.QIcon", "SetIsMask", {false})).find("null icon"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(missing, "gui.QIcon", "IsNull")), true);

  // An icon with a pixmap takes the mask flag as before.
  const auto pixmap = objectOf(call(staticCall("gui.NewQPixmap3", {16, 16})), "gui.QPixmap");
  const auto icon = objectOf(call(staticCall("gui.NewQIcon2", {reference(pixmap, "gui.QPixmap")})), "gui.QIcon");
  EXPECT_EQ(call(methodCall(icon, "gui.QIcon", "SetIsMask", {true})), nullptr);
  EXPECT_EQ(call(methodCall(icon, "gui.QIcon", "IsMask")), true);

  // A cursor made without a document has no private part to ask.
  const auto cursor = objectOf(call(staticCall("gui.NewQTextCursor")), "gui.QTextCursor");
  EXPECT_NE(expectRefused(methodCall(cursor, "gui.QTextCursor", "Document")).find("null cursor"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(cursor, "gui.QTextCursor", "IsNull")), true);

  // A cursor of a document answers its document.
  const auto document = objectOf(call(staticCall("gui.NewQTextDocument", {nullptr})), "gui.QTextDocument");
  const auto onDocument = objectOf(
      call(staticCall("gui.NewQTextCursor2", {reference(document, "gui.QTextDocument")})), "gui.QTextCursor");
  EXPECT_EQ(objectOf(call(methodCall(onDocument, "gui.QTextCursor", "Document")), "gui.QTextDocument"), document);
  expectServing();
}

TEST_F(FuzzFindingsTest, ARegularExpressionAnswersItsMatchAfterEveryChange) {
  // Each change of the pattern, its syntax or greediness dropped the match
  // state that matchedLength and pos (both its const and its non-const
  // overload, "Pos2") read.
  const auto expression = objectOf(call(staticCall("core.NewQRegExp")), "core.QRegExp");
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "SetPatternSyntax", {3})), nullptr);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "MatchedLength")), -1);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "SetMinimal", {true})), nullptr);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "Pos", {0})), -1);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "SetPattern", {"ab"})), nullptr);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "Pos2", {0})), -1);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "SetPattern", {"b+"})), nullptr);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "MatchedLength")), -1);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "IndexIn", {"abbbc", 0, 0})), 1);
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "MatchedLength")), 1);  // minimal: one "b"
  EXPECT_EQ(call(methodCall(expression, "core.QRegExp", "Pos", {0})), 1);
  // QRegExp's other pos, the one of a non-const expression, read the same
  // dropped state.
  const auto other = objectOf(call(staticCall("core.NewQRegExp")), "core.QRegExp");
  EXPECT_EQ(call(methodCall(other, "core.QRegExp", "SetPatternSyntax", {3})), nullptr);
  EXPECT_EQ(call(methodCall(other, "core.QRegExp", "Pos2", {0})), -1);
  EXPECT_EQ(call(methodCall(other, "core.QRegExp", "SetPattern", {"c"})), nullptr);
  EXPECT_EQ(call(methodCall(other, "core.QRegExp", "IndexIn", {"abc", 0, 0})), 2);
  EXPECT_EQ(call(methodCall(other, "core.QRegExp", "Pos2", {0})), 2);
  expectServing();
}

TEST_F(FuzzFindingsTest, AStackedLayoutIsNoParentOfAnotherLayout) {
  // It deletes every item that is not a widget, the new layout among them,
  // before its constructor returned.
  const auto stacked = objectOf(call(staticCall("widgets.NewQStackedLayout")), "widgets.QStackedLayout");
  EXPECT_NE(expectRefused(staticCall("widgets.NewQStackedLayout3", {reference(stacked, "widgets.QStackedLayout")}))
                .find("only widgets"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(stacked, "widgets.QStackedLayout", "Count")), 0);
  // Inside a box layout it goes in as before.
  const auto box = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto inner = objectOf(call(staticCall("widgets.NewQStackedLayout3", {reference(box, "widgets.QVBoxLayout")})),
                              "widgets.QStackedLayout");
  EXPECT_NE(inner, 0u);
  EXPECT_EQ(call(methodCall(box, "widgets.QVBoxLayout", "Count")), 1);
  expectServing();
}

TEST_F(FuzzFindingsTest, ACompleterCompletesOnlyBesideAWidgetAndFromAModelOfItsOwn) {
  const auto completer = objectOf(call(staticCall("widgets.NewQCompleter3", {json::array({"apple", "apricot", "banana"}),
                                                                             nullptr})),
                                  "widgets.QCompleter");
  const json rect = {0, 0, 100, 20};
  // Without a widget Qt read the widget's screen through null.
  EXPECT_NE(expectRefused(methodCall(completer, "widgets.QCompleter", "Complete", {rect}))
                .find("without a widget"),
            std::string::npos);
  // Its own completion model as its source recursed.
  const auto own = objectOf(call(methodCall(completer, "widgets.QCompleter", "CompletionModel")),
                            "core.QAbstractItemModel");
  EXPECT_NE(expectRefused(methodCall(completer, "widgets.QCompleter", "SetModel",
                                     {reference(own, "core.QAbstractItemModel")}))
                .find("own completion model"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(completer, "widgets.QCompleter", "CompletionCount")), 3);

  // Beside a line edit it completes.
  const auto edit = objectOf(call(staticCall("widgets.NewQLineEdit", {nullptr})), "widgets.QLineEdit");
  ASSERT_EQ(call(methodCall(completer, "widgets.QCompleter", "SetWidget", {reference(edit, "widgets.QLineEdit")})),
            nullptr);
  ASSERT_EQ(call(methodCall(completer, "widgets.QCompleter", "SetCompletionPrefix", {"ap"})), nullptr);
  EXPECT_EQ(call(methodCall(completer, "widgets.QCompleter", "Complete", {rect})), nullptr);
  EXPECT_EQ(call(methodCall(completer, "widgets.QCompleter", "CompletionCount")), 2);

  // A view given as its popup became the completer's, which deleted it
  // again after the program had released it.
  const auto view = objectOf(call(staticCall("widgets.NewQListWidget", {nullptr})), "widgets.QListWidget");
  EXPECT_NE(expectRefused(methodCall(completer, "widgets.QCompleter", "SetPopup", {reference(view, "widgets.QListWidget")}))
                .find("unknown method"),
            std::string::npos);
  ASSERT_EQ(call(methodCall(view, "widgets.QListWidget", "DeleteLater")), nullptr);
  ASSERT_EQ(call(methodCall(completer, "widgets.QCompleter", "DeleteLater")), nullptr);
  expectServing();
  EXPECT_EQ(call(methodCall(edit, "widgets.QLineEdit", "SetText", {"apple"})), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, TabOrderOfGraphicsWidgetsIsSetOnlyInTheirScene) {
  const auto first = objectOf(call(staticCall("widgets.NewQGraphicsWidget", {nullptr, 0})), "widgets.QGraphicsWidget");
  const auto second = objectOf(call(staticCall("widgets.NewQGraphicsWidget", {nullptr, 0})), "widgets.QGraphicsWidget");
  // A panel outside any scene: Qt went on to its scene through null.
  ASSERT_EQ(call(methodCall(first, "widgets.QGraphicsWidget", "SetFlag", {16384, true})), nullptr);  // ItemIsPanel
  ASSERT_EQ(call(methodCall(first, "widgets.QGraphicsWidget", "IsPanel")), true);
  const json order = staticCall("widgets.QGraphicsWidget_SetTabOrder", {reference(first, "widgets.QGraphicsWidget"),
                                                                        reference(second, "widgets.QGraphicsWidget")});
  EXPECT_NE(expectRefused(order).find("in no scene"), std::string::npos);

  // In one scene the order is set.
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), "widgets.QGraphicsScene");
  for (auto widget : {first, second}) {
    ASSERT_EQ(call(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(widget, "widgets.QGraphicsItem")})),
              nullptr);
  }
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(order), nullptr);
  EXPECT_EQ(host->settledErrorLineCount(), before);
  expectServing();
}

TEST_F(FuzzFindingsTest, MappingBetweenWidgetsTakesOnlyTheReceiverOrAParentOfIt) {
  // Qt climbs from the receiver to the widget given, and dereferenced null
  // above the top when that widget was none of its parents.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto child = objectOf(call(staticCall("widgets.NewQPushButton2", {"x", reference(window, "widgets.QWidget")})),
                              "widgets.QPushButton");
  const auto stranger = objectOf(call(staticCall("widgets.NewQLabel2", {"y", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(child, "widgets.QPushButton", "Move", {30, 40})), nullptr);
  const json point = {1, 2};
  for (const std::string member : {"MapTo", "MapFrom"}) {
    SCOPED_TRACE(member);
    EXPECT_NE(expectRefused(methodCall(child, "widgets.QPushButton", member,
                                       {reference(stranger, "widgets.QLabel"), point}))
                  .find("not the receiver or a parent"),
              std::string::npos);
    EXPECT_NE(expectRefused(methodCall(child, "widgets.QPushButton", member, {nullptr, point}))
                  .find("uihost: "),
              std::string::npos);
  }
  // To its parent and to itself the point maps as before.
  const json mapped = call(methodCall(child, "widgets.QPushButton", "MapTo", {reference(window, "widgets.QWidget"), point}));
  EXPECT_EQ(mapped, json({31, 42}));
  EXPECT_EQ(call(methodCall(child, "widgets.QPushButton", "MapFrom", {reference(window, "widgets.QWidget"), mapped})),
            point);
  EXPECT_EQ(call(methodCall(child, "widgets.QPushButton", "MapTo", {reference(child, "widgets.QPushButton"), point})),
            point);
  expectServing();
}

TEST_F(FuzzFindingsTest, EnumerationValuesThatNameNoSlotOfQtsTablesAreRefused) {
  // QPalette::Current (4) and All (5) as the current group indexed past the
  // palette's three groups on the next read of a colour.
  const auto palette = objectOf(call(staticCall("gui.NewQPalette")), "gui.QPalette");
  for (int group : {4, 5}) {
    SCOPED_TRACE(group);
    EXPECT_NE(expectRefused(methodCall(palette, "gui.QPalette", "SetCurrentColorGroup", {group})).find("colour group"),
              std::string::npos);
    EXPECT_EQ(call(methodCall(palette, "gui.QPalette", "CurrentColorGroup")), 0);  // still Active
    EXPECT_TRUE(call(methodCall(palette, "gui.QPalette", "Dark")).is_object());
  }
  // The three groups are taken.
  for (int group : {1, 2, 0}) {
    EXPECT_EQ(call(methodCall(palette, "gui.QPalette", "SetCurrentColorGroup", {group})), nullptr);
    EXPECT_EQ(call(methodCall(palette, "gui.QPalette", "CurrentColorGroup")), group);
  }
}

TEST_F(FuzzFindingsTest, WidgetItemsComeOnlyFromTheLayoutThatHoldsTheWidget) {
  // A free-standing widget item kept a plain pointer to its widget, which
  // Geometry, SizeHint or IsEmpty read after the widget went.
  const auto widget = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  for (const std::string constructor : {"widgets.NewQWidgetItem", "widgets.NewQWidgetItemV2"}) {
    SCOPED_TRACE(constructor);
    EXPECT_NE(expectRefused(staticCall(constructor, {reference(widget, "widgets.QWidget")})).find(constructor),
              std::string::npos);
  }
  // A layout makes its own item for a widget, and drops it when the widget goes.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto box = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "SetLayout", {reference(box, "widgets.QVBoxLayout")})), nullptr);
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(box, "widgets.QVBoxLayout", "AddWidget", {reference(label, "widgets.QWidget"), 0, 0})),
            nullptr);
  EXPECT_EQ(call(methodCall(box, "widgets.QVBoxLayout", "Count")), 1);
  ASSERT_EQ(call(methodCall(label, "widgets.QLabel", "DeleteLater")), nullptr);
  // The deletion is deferred to the host's event loop.
  json count;
  for (int tries = 0; tries < 100 && (count = call(methodCall(box, "widgets.QVBoxLayout", "Count"))) != 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(call(methodCall(box, "widgets.QVBoxLayout", "TotalSizeHint")).is_array());
  expectServing();
}

TEST_F(FuzzFindingsTest, AGraphicsItemJoinsNoGroupBelowItself) {
  // A group that descends from the item, made its group, closed a cycle of
  // parents, and Qt climbed it for ever.
  const auto item = objectOf(call(staticCall("widgets.NewQGraphicsRectItem", {nullptr})), "widgets.QGraphicsRectItem");
  const auto below = objectOf(call(staticCall("widgets.NewQGraphicsItemGroup", {reference(item, "widgets.QGraphicsItem")})),
                              "widgets.QGraphicsItemGroup");
  EXPECT_NE(expectRefused(methodCall(item, "widgets.QGraphicsRectItem", "SetGroup",
                                     {reference(below, "widgets.QGraphicsItemGroup")}))
                .find("uihost: SetGroup"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(item, "widgets.QGraphicsRectItem", "Group")), nullptr);
  // Another item joins the group.
  const auto other = objectOf(call(staticCall("widgets.NewQGraphicsRectItem", {nullptr})), "widgets.QGraphicsRectItem");
  EXPECT_EQ(call(methodCall(other, "widgets.QGraphicsRectItem", "SetGroup",
                            {reference(below, "widgets.QGraphicsItemGroup")})),
            nullptr);
  EXPECT_EQ(objectOf(call(methodCall(other, "widgets.QGraphicsRectItem", "Group")), "widgets.QGraphicsItemGroup"), below);
  expectServing();
}

TEST_F(FuzzFindingsTest, ASceneEventTheProgramMadeHoldsNoWidgetOrData) {
  // Each kept a plain pointer that Widget, Source or MimeData read after the
  // widget or the data went.
  const auto event = objectOf(call(staticCall("widgets.NewQGraphicsSceneDragDropEvent", {164})),  // GraphicsSceneDragEnter
                              "widgets.QGraphicsSceneDragDropEvent");
  const auto widget = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto data = objectOf(call(staticCall("core.NewQMimeData")), "core.QMimeData");
  const std::string E = "widgets.QGraphicsSceneDragDropEvent";
  for (const auto& [member, argument] : std::vector<std::pair<std::string, json>>{
           {"SetWidget", reference(widget, "widgets.QWidget")},
           {"SetSource", reference(widget, "widgets.QWidget")},
           {"SetMimeData", reference(data, "core.QMimeData")}}) {
    SCOPED_TRACE(member);
    EXPECT_NE(expectRefused(methodCall(event, E, member, {argument})).find(member), std::string::npos);
  }
  ASSERT_EQ(call(methodCall(widget, "widgets.QWidget", "DeleteLater")), nullptr);
  expectServing();
  EXPECT_EQ(call(methodCall(event, E, "Widget")), nullptr);
  EXPECT_EQ(call(methodCall(event, E, "Source")), nullptr);
  EXPECT_EQ(call(methodCall(event, E, "MimeData")), nullptr);
  EXPECT_EQ(call(methodCall(event, E, "Type")), 164);
  expectServing();
}

TEST_F(FuzzFindingsTest, ANullPixmapSharedWithAnotherIsNotDetached) {
  // A failed load leaves the pixmap null with data of its own; an identity
  // transform shares that data, and detaching either copied nothing, then
  // wrote through null.
  const auto transform = objectOf(call(staticCall("gui.NewQTransform2")), "gui.QTransform");
  const auto failed = objectOf(call(staticCall("gui.NewQPixmap")), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(failed, "gui.QPixmap", "Load", {"/no/such/picture", nullptr, 0})), false);
  const auto copy = objectOf(
      call(methodCall(failed, "gui.QPixmap", "Transformed2", {reference(transform, "gui.QTransform"), 0})), "gui.QPixmap");
  const auto image = objectOf(call(staticCall("gui.NewQImage")), "gui.QImage");
  const std::vector<std::pair<std::string, json>> detaching = {
      {"Detach", json::array()},
      {"ConvertFromImage", {reference(image, "gui.QImage"), 0}},
  };
  for (auto pixmap : {copy, failed}) {
    for (const auto& [member, arguments] : detaching) {
      SCOPED_TRACE(member);
      EXPECT_NE(expectRefused(methodCall(pixmap, "gui.QPixmap", member, arguments)).find("null pixmap shared"),
                std::string::npos);
    }
    EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "IsNull")), true);
  }

  // A pixmap with pixels detaches from its copy, and a null one of its own
  // detaches as a no-op.
  const auto pixmap = objectOf(call(staticCall("gui.NewQPixmap3", {8, 8})), "gui.QPixmap");
  const auto shared = objectOf(
      call(methodCall(pixmap, "gui.QPixmap", "Transformed2", {reference(transform, "gui.QTransform"), 0})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(shared, "gui.QPixmap", "IsDetached")), false);
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(shared, "gui.QPixmap", "Detach")), nullptr);
  EXPECT_EQ(call(methodCall(shared, "gui.QPixmap", "IsDetached")), true);
  const auto empty = objectOf(call(staticCall("gui.NewQPixmap")), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(empty, "gui.QPixmap", "Detach")), nullptr);
  EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 0u);
  expectServing();
}

TEST_F(FuzzFindingsTest, AGraphicsLayoutsParentIsAWidgetOrTheLayoutHoldingIt) {
  // Made with a parent layout that it was never added to, a layout kept a
  // plain pointer to it, and the next change after the parent went wrote
  // through it.
  const auto linear = objectOf(call(staticCall("widgets.NewQGraphicsLinearLayout", {nullptr})),
                               "widgets.QGraphicsLinearLayout");
  const json parent = reference(linear, "widgets.QGraphicsLayoutItem");
  for (const auto& message : {staticCall("widgets.NewQGraphicsGridLayout", {parent}),
                              staticCall("widgets.NewQGraphicsAnchorLayout", {parent}),
                              staticCall("widgets.NewQGraphicsLinearLayout", {parent}),
                              staticCall("widgets.NewQGraphicsLinearLayout2", {1, parent})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("parent is a widget"), std::string::npos);
  }
  // A widget as parent takes the layout as its own.
  const auto widget = objectOf(call(staticCall("widgets.NewQGraphicsWidget", {nullptr, 0})), "widgets.QGraphicsWidget");
  const auto grid = objectOf(call(staticCall("widgets.NewQGraphicsGridLayout",
                                             {reference(widget, "widgets.QGraphicsLayoutItem")})),
                             "widgets.QGraphicsGridLayout");
  EXPECT_EQ(objectOf(call(methodCall(widget, "widgets.QGraphicsWidget", "Layout")), "widgets.QGraphicsLayout"), grid);
  // And a layout added to another is held, and let go, by it.
  const auto inner = objectOf(call(staticCall("widgets.NewQGraphicsLinearLayout", {nullptr})),
                              "widgets.QGraphicsLinearLayout");
  ASSERT_EQ(call(methodCall(linear, "widgets.QGraphicsLinearLayout", "AddItem",
                            {reference(inner, "widgets.QGraphicsLayoutItem")})),
            nullptr);
  EXPECT_EQ(call(methodCall(linear, "widgets.QGraphicsLinearLayout", "Count")), 1);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGraphicsGridLayout", "SetColumnSpacing", {7, 3.0})), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnEventTransitionLetsGoOfItsSourceWhenTheSourceGoes) {
  // The transition kept the source as a plain pointer, and EventSource
  // answered a deleted object.
  const auto first = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto second = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto mouse = objectOf(call(staticCall("widgets.NewQMouseEventTransition2",
                                              {reference(first, "widgets.QWidget"), 2, 1, nullptr})),  // press, left
                              "widgets.QMouseEventTransition");
  const auto plain = objectOf(call(staticCall("core.NewQEventTransition", {nullptr})), "core.QEventTransition");
  ASSERT_EQ(call(methodCall(plain, "core.QEventTransition", "SetEventSource", {reference(first, "widgets.QWidget")})),
            nullptr);
  // A source replaced before it goes is not the transition's any more.
  const auto replaced = objectOf(call(staticCall("core.NewQEventTransition", {nullptr})), "core.QEventTransition");
  ASSERT_EQ(call(methodCall(replaced, "core.QEventTransition", "SetEventSource", {reference(first, "widgets.QWidget")})),
            nullptr);
  ASSERT_EQ(call(methodCall(replaced, "core.QEventTransition", "SetEventSource", {reference(second, "widgets.QWidget")})),
            nullptr);
  EXPECT_EQ(objectOf(call(methodCall(mouse, "widgets.QMouseEventTransition", "EventSource")), "core.QObject"), first);

  ASSERT_EQ(call(methodCall(first, "widgets.QWidget", "DeleteLater")), nullptr);
  json source;
  for (int tries = 0; tries < 100 && !(source = call(methodCall(mouse, "widgets.QMouseEventTransition", "EventSource")))
                                          .is_null();
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(call(methodCall(plain, "core.QEventTransition", "EventSource")), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(replaced, "core.QEventTransition", "EventSource")), "core.QObject"), second);
  // A new source is followed in turn.
  ASSERT_EQ(call(methodCall(mouse, "widgets.QMouseEventTransition", "SetEventSource", {reference(second, "widgets.QWidget")})),
            nullptr);
  EXPECT_EQ(objectOf(call(methodCall(mouse, "widgets.QMouseEventTransition", "EventSource")), "core.QObject"), second);
  expectServing();
}

TEST_F(FuzzFindingsTest, ALayoutOnNoWidgetDropsAWidgetThatGoes) {
  // Qt drops a layout's item of a widget only for a layout on the widget's
  // parent; a layout on no widget kept the item, and its size hint read the
  // deleted widget.
  const std::string L = "widgets.QVBoxLayout";
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), L);
  const auto kept = objectOf(call(staticCall("widgets.NewQLabel2", {"kept", nullptr, 0})), "widgets.QLabel");
  const auto tree = objectOf(call(staticCall("widgets.NewQTreeWidget", {nullptr})), "widgets.QTreeWidget");
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(layout, L, "AddWidget", {reference(kept, "widgets.QWidget"), 0, 0})), nullptr);
  // Both ways in: the table operation and the generated member.
  ASSERT_EQ(call(methodCall(layout, L, "InsertWidget", {0, reference(tree, "widgets.QWidget"), 0, 0})), nullptr);
  ASSERT_EQ(call(methodCall(layout, L, "AddWidget", {reference(label, "widgets.QWidget"), 0, 0})), nullptr);
  ASSERT_EQ(call(methodCall(layout, L, "Count")), 3);
  for (auto [widget, className] : {std::pair{tree, "widgets.QTreeWidget"}, std::pair{label, "widgets.QLabel"}}) {
    ASSERT_EQ(call(methodCall(widget, className, "DeleteLater")), nullptr);
  }
  json count;
  for (int tries = 0; tries < 100 && (count = call(methodCall(layout, L, "Count"))) != 1; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(call(methodCall(layout, L, "TotalSizeHint")).is_array());
  EXPECT_TRUE(call(methodCall(layout, L, "TotalMaximumSize")).is_array());
  // The widget that stayed is still the layout's, and goes with the window
  // that the layout is set on afterwards.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "SetLayout", {reference(layout, L)})), nullptr);
  EXPECT_EQ(call(methodCall(layout, L, "IndexOf", {reference(kept, "widgets.QWidget")})), 0);
  expectServing();

  // A menu bar is no item of the layout: it was kept, and read, the same way.
  const auto free = objectOf(call(staticCall("widgets.NewQVBoxLayout")), L);
  const auto bar = objectOf(call(staticCall("widgets.NewQLabel2", {"bar", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(free, L, "SetMenuBar", {reference(bar, "widgets.QWidget")})), nullptr);
  ASSERT_EQ(call(methodCall(bar, "widgets.QLabel", "DeleteLater")), nullptr);
  json menuBar = bar;
  for (int tries = 0; tries < 100 && !(menuBar = call(methodCall(free, L, "MenuBar"))).is_null(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(menuBar, nullptr);
  EXPECT_TRUE(call(methodCall(free, L, "TotalMinimumSize")).is_array());
  expectServing();
}

TEST_F(FuzzFindingsTest, ALayoutOnNoWidgetDropsAMenuBarThatGoes) {
  // The menu bar is no item of the layout but a plain pointer, which
  // MenuBar answered after the widget had gone.
  const std::string L = "widgets.QVBoxLayout";
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), L);
  const auto bar = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(layout, L, "SetMenuBar", {reference(bar, "widgets.QWidget")})), nullptr);
  ASSERT_EQ(call(methodCall(layout, L, "MenuBar"))["___pointer"], bar);
  ASSERT_EQ(call(methodCall(bar, "widgets.QWidget", "DeleteLater")), nullptr);
  json menuBar;
  for (int tries = 0; tries < 100 && !(menuBar = call(methodCall(layout, L, "MenuBar"))).is_null(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(menuBar, nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AGrabTakesOnlyARectangleNearTheWidget) {
  // A width of -2^31 overflowed Qt's sums over the rectangle.
  const auto widget = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(widget, "widgets.QWidget", "Resize", {40, 30})), nullptr);
  const json huge = {12, 16, -2147483647 - 1, 39};
  const json target = reference(widget, "core.QObject");
  for (const auto& message : {methodCall(widget, "widgets.QWidget", "Grab", {huge}),
                              staticCall("gui.QPixmap_GrabWidget", {target, huge}),
                              staticCall("gui.QPixmap_GrabWidget2", {target, -100000, 0, 10, 10})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("rectangle to grab"), std::string::npos);
  }
  // The default rectangle, the whole widget, is grabbed.
  const json whole = {0, 0, -1, -1};
  const auto pixmap = objectOf(call(methodCall(widget, "widgets.QWidget", "Grab", {whole})),
                               "gui.QPixmap");
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Width")), 40);
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Height")), 30);
  expectServing();
}

TEST_F(FuzzFindingsTest, ATransformedImageIsBoundedLikeAnyImage) {
  // A scale of 10^4 made the host allocate past its memory bound.
  const auto scale = objectOf(call(staticCall("gui.QTransform_FromScale", {10000.0, 10000.0})), "gui.QTransform");
  const auto pixmap = objectOf(call(staticCall("gui.NewQPixmap3", {16, 16})), "gui.QPixmap");
  const auto image = objectOf(call(staticCall("gui.NewQImage3", {16, 16, 4})), "gui.QImage");  // RGB32
  // The result's size is bounded where every cost bound is (the limit is
  // 4096 x 4096 pixels).
  EXPECT_NE(expectRefused(methodCall(pixmap, "gui.QPixmap", "Transformed2", {reference(scale, "gui.QTransform"), 0}))
                .find("a transformed image of 160000 x 160000 pixels"),
            std::string::npos);
  EXPECT_NE(expectRefused(methodCall(image, "gui.QImage", "Transformed2", {reference(scale, "gui.QTransform"), 0}))
                .find("a transformed image of 160000 x 160000 pixels"),
            std::string::npos);
  // A scale that stays within the bound is served.
  const auto twice = objectOf(call(staticCall("gui.QTransform_FromScale", {2.0, 3.0})), "gui.QTransform");
  const auto larger = objectOf(
      call(methodCall(pixmap, "gui.QPixmap", "Transformed2", {reference(twice, "gui.QTransform"), 0})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(larger, "gui.QPixmap", "Width")), 32);
  EXPECT_EQ(call(methodCall(larger, "gui.QPixmap", "Height")), 48);
  expectServing();
}

TEST_F(FuzzFindingsTest, PathOperationsTakeOnlyCoordinatesTheirArithmeticHolds) {
  // A round rectangle of 10^12 moved by 10^300: Qt's clipper met NaN
  // crossings and indexed out of bounds, and its measures split the curves
  // without end.
  const std::string P = "gui.QPainterPath";
  const auto small = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  ASSERT_EQ(call(methodCall(small, P, "AddRoundedRect2", {-1.0, 1e-300, -1.0, -1.0, 1e12, 7.5, 1})), nullptr);
  const auto huge = objectOf(call(methodCall(small, P, "Translated", {1e300, 1e12})), P);
  ASSERT_EQ(call(methodCall(huge, P, "SetElementPositionAt", {1, 0.5, -1e6})), nullptr);
  const json other = reference(small, P);
  struct Case {
    json message;
    std::string line;
  };
  const std::vector<Case> cases = {
      {methodCall(huge, P, "Subtracted", {other}), "Subtracted on gui.QPainterPath " + std::to_string(huge) +
                                                       ": the receiver: element 0 is at (1e+300, 1e+12)"},
      {methodCall(small, P, "United", {reference(huge, P)}), "r: element 0 is at (1e+300, 1e+12)"},
      {methodCall(small, P, "Intersects2", {reference(huge, P)}), "p: element 0"},
      {methodCall(small, P, "Contains3", {reference(huge, P)}), "p: element 0"},
      {methodCall(huge, P, "Simplified"), "the receiver: element 0"},
      {methodCall(huge, P, "Length"), "the receiver: element 0"},
      {methodCall(huge, P, "PercentAtLength", {1e300}), "the receiver: element 0"},
      {methodCall(huge, P, "PointAtPercent", {0.5}), "the receiver: element 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.dump());
    const std::string line = expectRefused(c.message);
    EXPECT_NE(line.find(c.line), std::string::npos) << line;
    EXPECT_NE(line.find("within 1e+09 either way"), std::string::npos) << line;
  }
  // A polygon is clipped as a path, and bounded alike.
  const json origin = json::array({0.0, 0.0});
  const json above = json::array({0.0, 1e300});
  const json nowhere = json::array({1e300, 0.0});
  const auto polygon =
      objectOf(call(staticCall("gui.NewQPolygonF3", {json::array({origin, above, nowhere})})), "gui.QPolygonF");
  EXPECT_NE(expectRefused(methodCall(polygon, "gui.QPolygonF", "United", {reference(polygon, "gui.QPolygonF")}))
                .find("the receiver: point 1 is at (0, 1e+300)"),
            std::string::npos);

  // Paths and polygons of ordinary coordinates, up to the bound, are served.
  const auto square = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  ASSERT_EQ(call(methodCall(square, P, "AddRect2", {0.0, 0.0, 10.0, 10.0})), nullptr);
  const auto far = objectOf(call(methodCall(square, P, "Translated", {-1e9 + 10, 1e9 - 10})), P);
  EXPECT_EQ(call(methodCall(far, P, "Length")), 40.0);
  const auto moved = call(methodCall(square, P, "Translated", {5.0, 5.0}));
  const auto both = objectOf(call(methodCall(square, P, "United", {moved})), P);
  EXPECT_EQ(call(methodCall(both, P, "BoundingRect")), json({0.0, 0.0, 15.0, 15.0}));
  EXPECT_EQ(call(methodCall(square, P, "Intersects2", {moved})), true);
  EXPECT_EQ(call(methodCall(far, P, "Intersects2", {reference(square, P)})), false);
  EXPECT_EQ(call(methodCall(square, P, "PercentAtLength", {20.0})), 0.5);
  expectServing();
}

TEST_F(FuzzFindingsTest, ACursorInsertsAnImageOnlyIntoItsDocument) {
  // A cursor made without a document reached the document's resources
  // through a null private part.
  const auto image = objectOf(call(staticCall("gui.NewQImage3", {16, 16, 4})), "gui.QImage");
  const auto cursor = objectOf(call(staticCall("gui.NewQTextCursor")), "gui.QTextCursor");
  EXPECT_NE(expectRefused(methodCall(cursor, "gui.QTextCursor", "InsertImage4", {reference(image, "gui.QImage"), "x"}))
                .find("a null cursor has no document"),
            std::string::npos);
  const auto document = objectOf(call(staticCall("gui.NewQTextDocument", {nullptr})), "gui.QTextDocument");
  const auto onDocument = objectOf(
      call(staticCall("gui.NewQTextCursor2", {reference(document, "gui.QTextDocument")})), "gui.QTextCursor");
  EXPECT_EQ(call(methodCall(onDocument, "gui.QTextCursor", "InsertImage4", {reference(image, "gui.QImage"), "x"})),
            nullptr);
  EXPECT_EQ(call(methodCall(onDocument, "gui.QTextCursor", "Position")), 1);  // past the image
  expectServing();
}

TEST_F(FuzzFindingsTest, ASliderRangeMustFitInAnInt) {
  // max - min wrapped, and Qt divided by what it wrapped to.
  for (const std::string member : {"widgets.QStyle_SliderPositionFromValue", "widgets.QStyle_SliderValueFromPosition"}) {
    SCOPED_TRACE(member);
    EXPECT_NE(expectRefused(staticCall(member, {-1, 2147483647, 29, 17, false})).find("must fit in an int"),
              std::string::npos);
  }
  EXPECT_EQ(call(staticCall("widgets.QStyle_SliderPositionFromValue", {0, 100, 50, 200, false})), 100);
  EXPECT_EQ(call(staticCall("widgets.QStyle_SliderValueFromPosition", {0, 2147483647, 0, 17, false})), 0);
  expectServing();
}

TEST_F(FuzzFindingsTest, TheGlobalStrutStaysSmallEnoughToLayOut) {
  // A strut near int's limit overflowed the next dialog's layout, which
  // crashed when the dialog was shown.
  const std::string line =
      expectRefused(staticCall("widgets.QApplication_SetGlobalStrut", {json::array({2147483647, 4096})}));
  EXPECT_NE(line.find("at most 1024 pixels a side"), std::string::npos) << line;
  EXPECT_EQ(call(staticCall("widgets.QApplication_GlobalStrut")), json::array({0, 0}));
  EXPECT_EQ(call(staticCall("widgets.QApplication_SetGlobalStrut", {json::array({24, 24})})), nullptr);
  EXPECT_EQ(call(staticCall("widgets.QApplication_GlobalStrut")), json::array({24, 24}));
  expectServing();
}

TEST_F(FuzzFindingsTest, AGridTellsThePositionOnlyOfAnItemItHas) {
  // Qt bounds the index above only, and read before its boxes for a negative one.
  const auto grid = objectOf(call(staticCall("widgets.NewQGridLayout2")), "widgets.QGridLayout");
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(grid, "widgets.QGridLayout", "AddWidget2", {reference(label, "widgets.QWidget"), 2, 3, 0})),
            nullptr);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "GetItemPosition", {0, 0, 0, 0, 0})),
            json::array({nullptr, 2, 3, 1, 1}));
  const std::string line = expectRefused(methodCall(grid, "widgets.QGridLayout", "GetItemPosition", {-1, 0, 0, 0, 0}));
  EXPECT_NE(line.find("idx"), std::string::npos) << line;
  expectServing();
}

TEST_F(FuzzFindingsTest, AWhatsThisTextIsShownForNoPopup) {
  // The popup of the last text, given as the next one's widget, was deleted
  // by showing the next.
  const auto view = objectOf(call(staticCall("widgets.NewQTableView", {nullptr})), "widgets.QTableView");
  const json point = json::array({10, 10});
  ASSERT_EQ(call(staticCall("widgets.QWhatsThis_ShowText",
                            {point, "first", reference(view, "widgets.QTableView")})),
            nullptr);
  const json popup = call(staticCall("widgets.QApplication_ActivePopupWidget"));
  ASSERT_TRUE(popup.is_object()) << popup.dump();
  const std::string line =
      expectRefused(staticCall("widgets.QWhatsThis_ShowText", {point, "second", popup}));
  EXPECT_NE(line.find("the widget is a popup"), std::string::npos) << line;
  // For an ordinary widget the next text replaces the last.
  EXPECT_EQ(call(staticCall("widgets.QWhatsThis_ShowText",
                            {point, "third", reference(view, "widgets.QTableView")})),
            nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, LayoutCellsAndSpacingSlotsTakeNoNegativeIndex) {
  // Qt kept a negative cell or spacing slot as given and wrote before the
  // grid's lines when the layout was next set up.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto grid = objectOf(call(staticCall("widgets.NewQGridLayout", {reference(window, "widgets.QWidget")})),
                             "widgets.QGridLayout");
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
  const auto inner = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto linear = objectOf(call(staticCall("widgets.NewQGraphicsLinearLayout", {nullptr})),
                               "widgets.QGraphicsLinearLayout");
  const json labelRef = reference(label, "widgets.QWidget");
  const json innerRef = reference(inner, "widgets.QLayout");
  struct Case {
    json message;
    std::string parameter;
  };
  const std::vector<Case> cases = {
      {methodCall(grid, "widgets.QGridLayout", "AddWidget2", {labelRef, -1, 0, 0}), "row"},
      {methodCall(grid, "widgets.QGridLayout", "AddWidget3", {labelRef, 0, -1, 1, 1, 0}), "column"},
      {methodCall(grid, "widgets.QGridLayout", "AddLayout", {innerRef, -1, -1, 0}), "row"},
      {methodCall(grid, "widgets.QGridLayout", "AddLayout2", {innerRef, 0, -5, 1, 1, 0}), "column"},
      {methodCall(linear, "widgets.QGraphicsLinearLayout", "SetItemSpacing", {-1, -1e6}), "index"},
      {methodCall(linear, "widgets.QGraphicsLinearLayout", "ItemSpacing", {-1}), "index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.dump());
    const std::string line = expectRefused(c.message);
    EXPECT_NE(line.find(c.parameter), std::string::npos) << line;
    EXPECT_NE(line.find("out of range"), std::string::npos) << line;
    expectServing();
  }
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "Show")), nullptr);
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "AdjustSize")), nullptr);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "Count")), 0);

  // Cells at or past the grid's edge, and a negative span to the edge, go in.
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "AddWidget3", {labelRef, 2, 1, -1, -1, 0})), nullptr);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "AddLayout", {innerRef, 0, 0, 0})), nullptr);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "Count")), 2);
  EXPECT_EQ(call(methodCall(grid, "widgets.QGridLayout", "RowCount")), 3);
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "AdjustSize")), nullptr);
  EXPECT_EQ(call(methodCall(linear, "widgets.QGraphicsLinearLayout", "SetItemSpacing", {3, 7.5})), nullptr);
  EXPECT_EQ(call(methodCall(linear, "widgets.QGraphicsLinearLayout", "ItemSpacing", {3})), 7.5);
  expectServing();
}

TEST_F(FuzzFindingsTest, AHeaderSetsTheModeOnlyOfASectionItHas) {
  // Without a model a header has no sections; Qt wrote the mode at visual
  // index -1, before its list of sections.
  const std::string H = "widgets.QHeaderView";
  const auto bare = objectOf(call(staticCall("widgets.NewQHeaderView", {1, nullptr})), H);
  const std::string line = expectRefused(methodCall(bare, H, "SetSectionResizeMode2", {0, 0}));
  EXPECT_NE(line.find("logicalIndex"), std::string::npos) << line;
  EXPECT_NE(line.find("nothing to index"), std::string::npos) << line;
  expectServing();

  // The header of a table with three columns sets each of them, and no more.
  const auto table = objectOf(call(staticCall("widgets.NewQTableWidget2", {2, 3, nullptr})), "widgets.QTableWidget");
  const auto header = objectOf(call(methodCall(table, "widgets.QTableWidget", "HorizontalHeader")), H);
  EXPECT_EQ(call(methodCall(header, H, "SetSectionResizeMode2", {2, 3})), nullptr);  // ResizeToContents
  EXPECT_EQ(call(methodCall(header, H, "SectionResizeMode", {2})), 3);
  EXPECT_NE(expectRefused(methodCall(header, H, "SetSectionResizeMode2", {3, 1})).find("out of range 0..2"),
            std::string::npos);
  EXPECT_NE(expectRefused(methodCall(header, H, "SetSectionResizeMode2", {-1, 1})).find("out of range 0..2"),
            std::string::npos);
  expectServing();
}

TEST_F(FuzzFindingsTest, AWindowPastTheSizeBoundIsNotPainted) {
  // Its backing store, an image of the whole window, could not be made, and
  // Qt painted its widgets through an inactive painter; or it took
  // gigabytes. Each way of making a shown window that large is one row.
  struct Case {
    std::string what;
    std::string className;
    std::vector<std::pair<std::string, json>> calls;  // on the window or, for "handle:", its QWindow
  };
  const std::vector<Case> cases = {
      {"resized", "widgets.QWidget", {{"Resize", {1000000, 255}}}},
      {"a fixed width", "widgets.QColorDialog", {{"SetFixedWidth", {100000}}}},
      {"a minimum size", "widgets.QLabel", {{"SetMinimumSize2", {20000, 20000}}}},
      {"its QWindow resized", "widgets.QWidget", {{"handle:Resize2", {1000000, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string constructor = "widgets.New" + c.className.substr(c.className.find('.') + 1);
    const json arguments = c.className == "widgets.QColorDialog" ? json::array({nullptr})
                           : c.className == "widgets.QLabel"    ? json::array({"x", nullptr, 0})
                                                                 : json::array({nullptr, 0});
    const std::string made = c.className == "widgets.QLabel" ? "widgets.NewQLabel2" : constructor;
    const auto window = objectOf(call(staticCall(made, arguments)), c.className);
    ASSERT_EQ(call(methodCall(window, c.className, "Show")), nullptr);
    const auto before = host->settledErrorLineCount();
    for (const auto& [member, args] : c.calls) {
      if (member.rfind("handle:", 0) == 0) {
        const auto handle = objectOf(call(methodCall(window, c.className, "WindowHandle")), "gui.QWindow");
        ASSERT_EQ(call(methodCall(handle, "gui.QWindow", member.substr(7), args)), nullptr);
      } else {
        ASSERT_EQ(call(methodCall(window, c.className, member, args)), nullptr);
      }
    }
    ASSERT_EQ(call(methodCall(window, c.className, "Update")), nullptr);
    const auto line = host->waitForErrorLine(before, [](const std::string& l) {
      return l.find("is not painted") != std::string::npos;
    });
    ASSERT_TRUE(line) << "the window past the bound was painted";
    EXPECT_EQ(line->rfind("uihost: a window of ", 0), 0u) << *line;
    EXPECT_NE(line->find("(the limit is 16384 a side and 33554432 pixels)"), std::string::npos) << *line;
    expectServing();
    // Back within the bound, it paints and is grabbed as before.
    ASSERT_EQ(call(methodCall(window, c.className, "SetMinimumSize2", {0, 0})), nullptr);
    ASSERT_EQ(call(methodCall(window, c.className, "SetMaximumSize2", {300, 200})), nullptr);
    ASSERT_EQ(call(methodCall(window, c.className, "Repaint")), nullptr);
    const auto pixmap = objectOf(call(methodCall(window, "widgets.QWidget", "Grab", {json({0, 0, -1, -1})})),
                                 "gui.QPixmap");
    EXPECT_LE(call(methodCall(pixmap, "gui.QPixmap", "Width")).get<int>(), 300);
    ASSERT_EQ(call(methodCall(window, c.className, "Hide")), nullptr);
    expectServing();
  }
}

TEST_F(FuzzFindingsTest, TheGlobalStrutIsAFingersSize) {
  // Thousands of pixels made every dialog Qt laid out (a file dialog, a
  // message box) larger than its window could be painted.
  for (const json& strut : {json({1, 4096}), json({100000, -3}), json({1025, 0})}) {
    SCOPED_TRACE(strut.dump());
    EXPECT_NE(expectRefused(staticCall("widgets.QApplication_SetGlobalStrut", {strut})).find("at most 1024 pixels"),
              std::string::npos);
    EXPECT_EQ(call(staticCall("widgets.QApplication_GlobalStrut")), json({0, 0}));
  }
  EXPECT_EQ(call(staticCall("widgets.QApplication_SetGlobalStrut", {json({48, 48})})), nullptr);
  EXPECT_EQ(call(staticCall("widgets.QApplication_GlobalStrut")), json({48, 48}));
  EXPECT_EQ(call(staticCall("widgets.QApplication_SetGlobalStrut", {json({0, 0})})), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AGrabBeginsWithinTheWidget) {
  // A rectangle from past the widget's right edge, of width -1 ("to the
  // edge"), reached back to it: Qt painted into the null pixmap of that
  // negative width.
  const auto box = objectOf(call(staticCall("widgets.NewQGroupBox", {nullptr})), "widgets.QGroupBox");
  ASSERT_EQ(call(methodCall(box, "widgets.QGroupBox", "Resize", {100, 30})), nullptr);
  const json target = reference(box, "widgets.QGroupBox");
  for (const auto& message : {staticCall("gui.QPixmap_GrabWidget2", {target, 4096, 5, -1, 11}),
                              staticCall("gui.QPixmap_GrabWidget2", {target, 0, 31, 10, -1}),
                              methodCall(box, "widgets.QGroupBox", "Grab", {json({101, 0, -1, -1})})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("rectangle to grab"), std::string::npos);
  }
  // From within the widget to its edge, and at its edge (nothing), it is grabbed.
  const auto right = objectOf(call(staticCall("gui.QPixmap_GrabWidget2", {target, 60, 0, -1, -1})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(right, "gui.QPixmap", "Width")), 40);
  EXPECT_EQ(call(methodCall(right, "gui.QPixmap", "Height")), 30);
  const auto none = objectOf(call(staticCall("gui.QPixmap_GrabWidget2", {target, 100, 0, -1, -1})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(none, "gui.QPixmap", "IsNull")), true);
  expectServing();
}

TEST_F(FuzzFindingsTest, AFileDialogsPartsAreNotHandedOut) {
  // While a static file dialog ran, its views, line edit and model were
  // handed out as the focus widget or among all widgets, and calls on them
  // (a view's model replaced, a part released) crashed the dialog.
  const auto main = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
  ASSERT_EQ(call(methodCall(main, "widgets.QMainWindow", "Show")), nullptr);
  auto dialog = std::async(std::launch::async, [main] {
    return call(staticCall("widgets.QFileDialog_GetOpenFileName",
                           {reference(main, "widgets.QMainWindow"), "Open", "/nonexistent", "", nullptr, 16}));
  });
  json modal;
  for (int i = 0; i < 300 && !modal.is_object(); ++i) {
    modal = call(staticCall("gui.QGuiApplication_ModalWindow"));
    if (!modal.is_object()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(modal.is_object()) << "no file dialog appeared";
  ASSERT_EQ(dialog.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_NE(expectRefused(staticCall("widgets.QApplication_FocusWidget")).find("part of a QFileDialog"),
            std::string::npos);
  // All widgets come from an unordered set: the first refused may be the
  // dialog itself or one of its parts.
  const std::string allWidgets = expectRefused(staticCall("widgets.QApplication_AllWidgets"));
  EXPECT_TRUE(allWidgets.find("part of a QFileDialog") != std::string::npos ||
              allWidgets.find("class QFileDialog are not available") != std::string::npos)
      << allWidgets;
  // Closed through its window, as a user cancels it, the dialog answers no
  // file (and no selected filter, which the call did not ask for).
  const auto window = objectOf(modal, "gui.QWindow");
  EXPECT_EQ(call(methodCall(window, "gui.QWindow", "Close")), true);
  ASSERT_EQ(dialog.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(dialog.get(), json::array({"", nullptr}));
  // Writing the program's bytes to a file the user picks is not served.
  EXPECT_NE(expectRefused(staticCall("widgets.QFileDialog_SaveFileContent", {"Zg==", "name"})).find("unknown operation"),
            std::string::npos);
  expectServing();
}

TEST_F(FuzzFindingsTest, OverriddenWindowFlagsKeepTheWindowType) {
  // A window overridden to a child's type was made as a child when a tool
  // tip showed it, and Qt read the parent it did not have.
  const std::string L = "widgets.QListWidget";
  const auto list = objectOf(call(staticCall("widgets.NewQListWidget", {nullptr})), L);
  const auto child = objectOf(call(staticCall("widgets.NewQLabel2", {"x", reference(list, L), 0})), "widgets.QLabel");
  const json tip = staticCall("widgets.QToolTip_ShowText2", {json({65535, -1}), "tip", reference(list, L),
                                                             json({7, 2, 16, 100000})});
  struct Case {
    std::uint64_t widget;
    std::string className;
    int flags;
  };
  for (const Case& c : {Case{list, L, 0x10000 /* a child's type with a hint */},
                        Case{child, "widgets.QLabel", 0x1 /* Window */}}) {
    SCOPED_TRACE(c.flags);
    EXPECT_NE(expectRefused(methodCall(c.widget, c.className, "OverrideWindowFlags", {c.flags}))
                  .find("keeps the widget's window type"),
              std::string::npos);
  }
  EXPECT_EQ(call(methodCall(list, L, "WindowType")), 1);
  EXPECT_EQ(call(methodCall(child, "widgets.QLabel", "WindowType")), 0);
  EXPECT_EQ(call(tip), nullptr);
  // Hints of the same type are overridden.
  EXPECT_EQ(call(methodCall(list, L, "OverrideWindowFlags", {0x1001})), nullptr);  // Window, title hint
  EXPECT_EQ(call(methodCall(list, L, "WindowFlags")), 0x1001);
  EXPECT_EQ(call(tip), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, ItemsCollideOnlyByShapesTheClipperHolds) {
  // An item's shape is a painter path of whatever its geometry was given:
  // colliding one of 1e20 clipped it, and the clipper met NaN crossings.
  const std::string R = "widgets.QGraphicsRectItem";
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), "widgets.QGraphicsScene");
  const auto huge = objectOf(call(staticCall("widgets.NewQGraphicsRectItem2", {json({0.0, 0.0, 1e20, 10.0}), nullptr})), R);
  const auto small = objectOf(call(staticCall("widgets.NewQGraphicsRectItem2", {json({0.0, 0.0, 10.0, 10.0}), nullptr})), R);
  const auto near = objectOf(call(staticCall("widgets.NewQGraphicsRectItem2", {json({5.0, 5.0, 10.0, 10.0}), nullptr})), R);
  const auto path = objectOf(call(staticCall("gui.NewQPainterPath")), "gui.QPainterPath");
  ASSERT_EQ(call(methodCall(path, "gui.QPainterPath", "AddRect2", {0.0, 0.0, 1e20, 1.0})), nullptr);
  struct Case {
    json message;
    std::string operand;
  };
  const std::vector<Case> cases = {
      {methodCall(huge, R, "CollidesWithItem", {reference(small, "widgets.QGraphicsItem"), 1}), "the receiver's shape"},
      {methodCall(small, R, "CollidesWithItem", {reference(huge, "widgets.QGraphicsItem"), 1}), "other's shape"},
      {methodCall(small, R, "CollidesWithPath", {reference(path, "gui.QPainterPath"), 1}), "path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.dump());
    const std::string line = expectRefused(c.message);
    EXPECT_NE(line.find(c.operand + ": element"), std::string::npos) << line;
    expectServing();
  }
  // In one scene, a small item's collisions clip the huge one's shape too.
  for (auto item : {huge, small, near}) {
    ASSERT_EQ(call(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(item, "widgets.QGraphicsItem")})),
              nullptr);
  }
  EXPECT_NE(expectRefused(methodCall(small, R, "CollidingItems", {1})).find("the shape of an item of its scene"),
            std::string::npos);
  // Ordinary shapes collide as before.
  EXPECT_EQ(call(methodCall(small, R, "CollidesWithItem", {reference(near, "widgets.QGraphicsItem"), 1})), true);
  ASSERT_EQ(call(methodCall(scene, "widgets.QGraphicsScene", "RemoveItem", {reference(huge, "widgets.QGraphicsItem")})),
            nullptr);
  const json colliding = call(methodCall(small, R, "CollidingItems", {1}));
  ASSERT_TRUE(colliding.is_array()) << colliding.dump();
  EXPECT_EQ(colliding.size(), 1u);
  expectServing();
}

TEST_F(FuzzFindingsTest, WhatTheProgramMayNotReleaseIsGivenToNoOtherObjectToKeep) {
  // The application's style set on a scene became the scene's child, and
  // went with the layout the scene was made in; the next widget was
  // polished with the deleted style.
  const auto style = objectOf(call(staticCall("widgets.QApplication_Style")), "widgets.QStyle");
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene3", {494.34, 235.1, 1000000.0, 2.5,
                                                                            reference(layout, "core.QObject")})),
                              "widgets.QGraphicsScene");
  const std::string line = expectRefused(methodCall(scene, "widgets.QGraphicsScene", "SetStyle",
                                                    {reference(style, "widgets.QStyle")}));
  EXPECT_NE(line.find("style: only what the program may release may be given to another object to keep"),
            std::string::npos)
      << line;
  ASSERT_EQ(call(methodCall(layout, "widgets.QVBoxLayout", "DeleteLater")), nullptr);
  waitUntilGone(scene, "widgets.QGraphicsScene");
  EXPECT_NE(objectOf(call(staticCall("widgets.NewQTextEdit2", {"Clicked: 0", nullptr})), "widgets.QTextEdit"), 0u);
  expectServing();

  // A part that another widget keeps (a text edit's viewport), given to
  // each kind of member that takes a widget as its own: generated ones, and
  // the hand-written layout and window members.
  const auto edit = objectOf(call(staticCall("widgets.NewQTextEdit", {nullptr})), "widgets.QTextEdit");
  const auto viewport = objectOf(call(methodCall(edit, "widgets.QTextEdit", "Viewport")), "widgets.QWidget");
  const json part = reference(viewport, "widgets.QWidget");
  const auto area = objectOf(call(staticCall("widgets.NewQScrollArea", {nullptr})), "widgets.QScrollArea");
  const auto tabs = objectOf(call(staticCall("widgets.NewQTabWidget", {nullptr})), "widgets.QTabWidget");
  const auto box = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  const auto grid = objectOf(call(staticCall("widgets.NewQGridLayout2")), "widgets.QGridLayout");
  const auto window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
  struct Case {
    json message;
    std::string parameter;
  };
  const std::vector<Case> cases = {
      {methodCall(area, "widgets.QScrollArea", "SetWidget", {part}), "widget"},
      {methodCall(tabs, "widgets.QTabWidget", "AddTab", {part, "tab"}), "widget"},
      {methodCall(grid, "widgets.QGridLayout", "AddWidget2", {part, 0, 0, 0}), "a0"},
      {methodCall(box, "widgets.QVBoxLayout", "AddWidget", {part, 0, 0}), "widget"},
      {methodCall(window, "widgets.QMainWindow", "SetCentralWidget", {part}), "widget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.dump());
    const std::string refused = expectRefused(c.message);
    EXPECT_NE(refused.find(c.parameter + ": only what the program may release may be given"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("made by Qt"), std::string::npos) << refused;
  }
  for (const auto& [handle, className] : std::vector<std::pair<std::uint64_t, std::string>>{
           {area, "widgets.QScrollArea"}, {tabs, "widgets.QTabWidget"}, {window, "widgets.QMainWindow"}}) {
    ASSERT_EQ(call(methodCall(handle, className, "DeleteLater")), nullptr);
    waitUntilGone(handle, className);
  }
  // The text edit still has its viewport, and shows its text in it.
  ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "SetPlainText", {"hello"})), nullptr);
  ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "Show")), nullptr);
  ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "Repaint")), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(edit, "widgets.QTextEdit", "Viewport")), "widgets.QWidget"), viewport);
  expectServing();

  // What the program made is taken as before, and goes with its new owner.
  const auto own = objectOf(call(staticCall("widgets.NewQCommonStyle")), "widgets.QCommonStyle");
  const auto other = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), "widgets.QGraphicsScene");
  EXPECT_EQ(call(methodCall(other, "widgets.QGraphicsScene", "SetStyle", {reference(own, "widgets.QStyle")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(other, "widgets.QGraphicsScene", "Style")), "widgets.QStyle"), own);
  const auto area2 = objectOf(call(staticCall("widgets.NewQScrollArea", {nullptr})), "widgets.QScrollArea");
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), "widgets.QLabel");
  EXPECT_EQ(call(methodCall(area2, "widgets.QScrollArea", "SetWidget", {reference(label, "widgets.QWidget")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(area2, "widgets.QScrollArea", "Widget")), "widgets.QWidget"), label);
  ASSERT_EQ(call(methodCall(other, "widgets.QGraphicsScene", "DeleteLater")), nullptr);
  waitUntilGone(own, "widgets.QCommonStyle");
  ASSERT_EQ(call(methodCall(area2, "widgets.QScrollArea", "DeleteLater")), nullptr);
  waitUntilGone(label, "widgets.QLabel");
  expectServing();
}

TEST_F(FuzzFindingsTest, AFirstRowAndACountWhoseSumPassesIntAreRefused) {
  // Qt checked the column against the table's columns by a sum that
  // wrapped, and removed far past its cells.
  const auto lcd = objectOf(call(staticCall("widgets.NewQLCDNumber", {nullptr})), "widgets.QLCDNumber");
  const auto table = objectOf(call(staticCall("widgets.NewQTableWidget", {reference(lcd, "widgets.QLCDNumber")})),
                              "widgets.QTableWidget");
  const std::string T = "widgets.QTableWidget";
  EXPECT_NE(expectRefused(methodCall(table, T, "RemoveColumn", {2147483647}))
                .find("column: 2147483647 is above the limit of 2147483646"),
            std::string::npos);
  EXPECT_NE(expectRefused(methodCall(table, T, "RemoveRow", {2147483647})).find("row: "), std::string::npos);
  expectServing();

  // Each of Qt's models that the program reaches (a table's, a list's, a
  // combo box's, a completer's list of texts) the same way.
  const std::string M = "core.QAbstractItemModel";
  const auto filled = objectOf(call(staticCall("widgets.NewQTableWidget2", {2, 3, nullptr})), T);
  const auto list = objectOf(call(staticCall("widgets.NewQListWidget", {nullptr})), "widgets.QListWidget");
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "AddItems", json::array({json::array({"a", "b"})}))), nullptr);
  const auto combo = objectOf(call(staticCall("widgets.NewQComboBox", {nullptr})), "widgets.QComboBox");
  ASSERT_EQ(call(methodCall(combo, "widgets.QComboBox", "AddItems", json::array({json::array({"a", "b"})}))), nullptr);
  const auto completer = objectOf(call(staticCall("widgets.NewQCompleter3", {json::array({"a", "b"}), nullptr})),
                                  "widgets.QCompleter");
  const std::vector<std::uint64_t> models = {
      objectOf(call(methodCall(filled, T, "Model")), M),
      objectOf(call(methodCall(list, "widgets.QListWidget", "Model")), M),
      objectOf(call(methodCall(combo, "widgets.QComboBox", "Model")), M),
      objectOf(call(methodCall(completer, "widgets.QCompleter", "Model")), M),
  };
  const json root = reference(objectOf(call(staticCall("core.NewQModelIndex")), "core.QModelIndex"), "core.QModelIndex");
  constexpr int kMax = 2147483647;
  struct Case {
    std::string member;
    json args;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"RemoveRows", {kMax, 1, root}, "row: 2147483647 is above the limit of 2147483646"},
      {"RemoveRows", {1, kMax, root}, "row: 1 is above the limit of 0"},
      {"RemoveColumns", {1000, kMax - 999, root}, "column: 1000 is above the limit of 999"},
      {"RemoveRow", {kMax, root}, "row: "},
      {"MoveRows", {root, 1, kMax, root, 0}, "sourceRow: 1 is above the limit of 0"},
      {"MoveRow", {root, kMax, root, 1}, "sourceRow: "},
      {"InsertRows", {0, kMax, root}, "count: 2147483647 is above the limit of"},
      {"InsertColumns", {0, 100000000, root}, "count: 100000000 is above the limit of"},
  };
  for (auto model : models) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(model) + " " + c.member + " " + c.args.dump());
      EXPECT_NE(expectRefused(methodCall(model, M, c.member, c.args)).find(c.refusal), std::string::npos);
    }
    expectServing();
    // Within int Qt answers as it does: false past the rows, true within.
    const auto rows = call(methodCall(model, M, "RowCount", {root})).get<int>();
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(methodCall(model, M, "RemoveRows", {kMax - 1, 1, root})), false);
    EXPECT_EQ(call(methodCall(model, M, "RemoveRows", {rows, 1, root})), false);
    EXPECT_EQ(call(methodCall(model, M, "RemoveRows", {0, 1, root})), true);
    EXPECT_EQ(call(methodCall(model, M, "RowCount", {root})), rows - 1);
    EXPECT_EQ(call(methodCall(model, M, "InsertRows", {0, 3, root})), true);
    EXPECT_EQ(call(methodCall(model, M, "RowCount", {root})), rows + 2);
    EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 0u);
  }
  // A table widget removes a row or column it has, and passes over one it
  // has not, as before.
  const auto rows = call(methodCall(filled, T, "RowCount")).get<int>();
  const auto before = host->settledErrorLineCount();
  call(methodCall(filled, T, "RemoveColumn", {100}));
  call(methodCall(filled, T, "RemoveRow", {0}));
  EXPECT_EQ(call(methodCall(filled, T, "RowCount")), rows - 1);
  EXPECT_EQ(call(methodCall(filled, T, "ColumnCount")), 3);
  EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 0u);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnItemsTransformationsAreListedOnceAndLetGoOfTheItemWhenDropped) {
  const std::string L = "widgets.QGraphicsLineItem";
  const std::string R = "widgets.QGraphicsRotation";
  // Listed twice, a rotation was deleted twice with its item.
  const auto item = objectOf(call(staticCall("widgets.NewQGraphicsLineItem", {nullptr})), L);
  const auto rotation = objectOf(call(staticCall("widgets.NewQGraphicsRotation", {nullptr})), R);
  const json twice = json::array({reference(rotation, R), reference(rotation, R)});
  EXPECT_NE(expectRefused(methodCall(item, L, "SetTransformations", {twice})).find("listed twice"),
            std::string::npos);
  ASSERT_EQ(call(methodCall(item, L, "DestroyQGraphicsLineItem")), nullptr);
  EXPECT_EQ(call(methodCall(rotation, R, "Angle")), 0.0);  // never the item's
  expectServing();

  // Dropped from an item's list, a rotation pointed at the item still, and
  // its next change wrote through that pointer after the item went.
  struct Case {
    std::string what;
    json replacement;
  };
  const auto other = objectOf(call(staticCall("widgets.NewQGraphicsRotation", {nullptr})), R);
  for (const Case& c : {Case{"an empty list", json::array()}, Case{"another rotation", {reference(other, R)}}}) {
    SCOPED_TRACE(c.what);
    const auto held = objectOf(call(staticCall("widgets.NewQGraphicsLineItem", {nullptr})), L);
    const auto dropped = objectOf(call(staticCall("widgets.NewQGraphicsRotation", {nullptr})), R);
    ASSERT_EQ(call(methodCall(held, L, "SetTransformations", {json::array({reference(dropped, R)})})), nullptr);
    ASSERT_EQ(call(methodCall(held, L, "SetTransformations", {c.replacement})), nullptr);
    EXPECT_EQ(call(methodCall(held, L, "Transformations")).size(), c.replacement.size());
    ASSERT_EQ(call(methodCall(held, L, "DestroyQGraphicsLineItem")), nullptr);
    EXPECT_EQ(call(methodCall(dropped, R, "SetAngle", {30.0})), nullptr);
    EXPECT_EQ(call(methodCall(dropped, R, "Angle")), 30.0);
    ASSERT_EQ(call(methodCall(dropped, R, "DeleteLater")), nullptr);
    waitUntilGone(dropped, R);
    expectServing();
  }
  // The item the other rotation was listed in deleted it, as Qt's items do
  // with the transformations they hold.
  waitUntilGone(other, R);

  // A dropped rotation is taken again, by another item, and rotates it.
  const auto first = objectOf(call(staticCall("widgets.NewQGraphicsLineItem", {nullptr})), L);
  const auto second = objectOf(call(staticCall("widgets.NewQGraphicsLineItem", {nullptr})), L);
  const auto turn = objectOf(call(staticCall("widgets.NewQGraphicsRotation", {nullptr})), R);
  ASSERT_EQ(call(methodCall(second, L, "SetLine2", {0.0, 0.0, 10.0, 0.0})), nullptr);
  ASSERT_EQ(call(methodCall(first, L, "SetTransformations", {json::array({reference(turn, R)})})), nullptr);
  ASSERT_EQ(call(methodCall(first, L, "SetTransformations", {json::array()})), nullptr);
  ASSERT_EQ(call(methodCall(second, L, "SetTransformations", {json::array({reference(turn, R)})})), nullptr);
  ASSERT_EQ(call(methodCall(turn, R, "SetAngle", {90.0})), nullptr);
  const json bounds = call(methodCall(second, L, "SceneBoundingRect"));
  ASSERT_TRUE(bounds.is_array()) << bounds.dump();
  EXPECT_LT(bounds[2].get<double>(), 2.0);  // the horizontal line stands upright
  EXPECT_GT(bounds[3].get<double>(), 9.0);
  ASSERT_EQ(call(methodCall(first, L, "DestroyQGraphicsLineItem")), nullptr);
  ASSERT_EQ(call(methodCall(second, L, "DestroyQGraphicsLineItem")), nullptr);
  waitUntilGone(turn, R);
  expectServing();
}

TEST_F(FuzzFindingsTest, AFrameIsMadeOnlyInItsDocumentsText) {
  // A frame made by its constructor is no object of its document: setting
  // its format wrote the document's object at index -1.
  const auto document = objectOf(call(staticCall("gui.NewQTextDocument", {nullptr})), "gui.QTextDocument");
  EXPECT_NE(expectRefused(staticCall("gui.NewQTextFrame", {reference(document, "gui.QTextDocument")}))
                .find("unknown operation"),
            std::string::npos);
  // A cursor inserts one into the text, whose format is set as before.
  const auto cursor = objectOf(call(staticCall("gui.NewQTextCursor2", {reference(document, "gui.QTextDocument")})),
                               "gui.QTextCursor");
  const auto format = objectOf(call(staticCall("gui.NewQTextFrameFormat")), "gui.QTextFrameFormat");
  ASSERT_EQ(call(methodCall(format, "gui.QTextFrameFormat", "SetBorder", {2.0})), nullptr);
  const auto frame = objectOf(call(methodCall(cursor, "gui.QTextCursor", "InsertFrame",
                                              {reference(format, "gui.QTextFrameFormat")})),
                              "gui.QTextFrame");
  const auto wider = objectOf(call(staticCall("gui.NewQTextFrameFormat")), "gui.QTextFrameFormat");
  ASSERT_EQ(call(methodCall(wider, "gui.QTextFrameFormat", "SetBorder", {5.0})), nullptr);
  EXPECT_EQ(call(methodCall(frame, "gui.QTextFrame", "SetFrameFormat", {reference(wider, "gui.QTextFrameFormat")})),
            nullptr);
  const auto now = objectOf(call(methodCall(frame, "gui.QTextFrame", "FrameFormat")), "gui.QTextFrameFormat");
  EXPECT_EQ(call(methodCall(now, "gui.QTextFrameFormat", "Border")), 5.0);
  expectServing();
}

TEST_F(FuzzFindingsTest, ATableWidgetTakesAnItemOnlyIntoACellOrSectionItHas) {
  // Given to a section the table did not have, the item was not taken but
  // pointed at the table from then on, and read it after the table went.
  const std::string T = "widgets.QTableWidget";
  const std::string I = "widgets.QTableWidgetItem";
  const auto item = objectOf(call(staticCall("widgets.NewQTableWidgetItem2", {"3.5", 0})), I);
  const auto radio = objectOf(call(staticCall("widgets.NewQRadioButton", {nullptr})), "widgets.QRadioButton");
  const auto table = objectOf(call(staticCall("widgets.NewQTableWidget2", {26, 0, reference(radio, "widgets.QWidget")})), T);
  struct Case {
    json message;
    std::string refusal;
  };
  const json given = reference(item, I);
  const std::vector<Case> cases = {
      {methodCall(table, T, "SetHorizontalHeaderItem", {1, given}), "column: 1 is out of range: there is nothing"},
      {methodCall(table, T, "SetVerticalHeaderItem", {26, given}), "row: 26 is out of range 0..25"},
      {methodCall(table, T, "SetItem", {0, 0, given}), "column: 0 is out of range: there is nothing"},
      {methodCall(table, T, "SetItem", {-1, 0, given}), "row: -1 is out of range 0..25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.dump());
    EXPECT_NE(expectRefused(c.message).find(c.refusal), std::string::npos);
  }
  ASSERT_EQ(call(methodCall(radio, "widgets.QWidget", "DeleteLater")), nullptr);
  waitUntilGone(table, T);
  EXPECT_EQ(call(methodCall(item, I, "SetCheckState", {1})), nullptr);
  EXPECT_EQ(call(methodCall(item, I, "TableWidget")), nullptr);
  ASSERT_EQ(call(methodCall(item, I, "DestroyQTableWidgetItem")), nullptr);
  expectServing();

  // Into a cell and a section it has, the table takes the item.
  const auto cells = objectOf(call(staticCall("widgets.NewQTableWidget2", {2, 3, nullptr})), T);
  const auto cell = objectOf(call(staticCall("widgets.NewQTableWidgetItem2", {"c", 0})), I);
  const auto header = objectOf(call(staticCall("widgets.NewQTableWidgetItem2", {"h", 0})), I);
  EXPECT_EQ(call(methodCall(cells, T, "SetItem", {1, 2, reference(cell, I)})), nullptr);
  EXPECT_EQ(call(methodCall(cells, T, "SetHorizontalHeaderItem", {2, reference(header, I)})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(cells, T, "Item", {1, 2})), I), cell);
  EXPECT_EQ(objectOf(call(methodCall(cells, T, "HorizontalHeaderItem", {2})), I), header);
  EXPECT_EQ(call(methodCall(cell, I, "SetCheckState", {2})), nullptr);
  EXPECT_EQ(call(methodCall(cell, I, "CheckState")), 2);
  expectServing();
}

TEST_F(FuzzFindingsTest, FillPolygonsAreMadeOfAPathOfAtMost1024Subpaths) {
  // Qt merges the subpaths' polygons testing each against every other: a
  // path of thousands of squares held the host for seconds.
  const std::string P = "gui.QPainterPath";
  const auto path = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  ASSERT_EQ(call(methodCall(path, P, "AddRect", {json({0.0, 0.0, 10.0, 10.0})})), nullptr);
  for (int doubling = 0; doubling < 10; ++doubling) {
    ASSERT_EQ(call(methodCall(path, P, "AddPath", {reference(path, P)})), nullptr);
  }
  const auto matrix = objectOf(call(staticCall("gui.NewQMatrix2")), "gui.QMatrix");
  const auto transform = objectOf(call(staticCall("gui.NewQTransform2")), "gui.QTransform");
  const json byMatrix = methodCall(path, P, "ToFillPolygons", {reference(matrix, "gui.QMatrix")});
  const json byTransform = methodCall(path, P, "ToFillPolygons2", {reference(transform, "gui.QTransform")});
  // 1024 squares on one another make one polygon.
  EXPECT_EQ(call(byMatrix).size(), 1u);
  EXPECT_EQ(call(byTransform).size(), 1u);
  ASSERT_EQ(call(methodCall(path, P, "AddRect", {json({20.0, 0.0, 10.0, 10.0})})), nullptr);
  for (const json& message : {byMatrix, byTransform}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("the receiver: a path of 1025 subpaths (the limit is 1024)"),
              std::string::npos);
  }
  expectServing();
}

TEST_F(FuzzFindingsTest, APathGrowsToAtMostAMillionElements) {
  // A path added to itself doubles: thirty calls would be gigabytes.
  const std::string P = "gui.QPainterPath";
  const auto path = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  ASSERT_EQ(call(methodCall(path, P, "AddRect", {json({0.0, 0.0, 10.0, 10.0})})), nullptr);
  for (int doubling = 0; doubling < 17; ++doubling) {  // 5 elements a square: 655,360
    ASSERT_EQ(call(methodCall(path, P, "AddPath", {reference(path, P)})), nullptr);
  }
  EXPECT_EQ(call(methodCall(path, P, "ElementCount")), 5 << 17);
  for (const char* member : {"AddPath", "ConnectPath"}) {
    SCOPED_TRACE(member);
    EXPECT_NE(expectRefused(methodCall(path, P, member, {reference(path, P)})).find("grow past 1048576 elements"),
              std::string::npos);
  }
  EXPECT_EQ(call(methodCall(path, P, "ElementCount")), 5 << 17);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnEllipseRegionEndsBeforeTheEndOfTheIntRange) {
  // The outline of an ellipse at the int range's end was rounded past it and
  // wrapped to its other end: the region was made over every scan line.
  constexpr int kMax = std::numeric_limits<int>::max();
  for (const auto& message : {staticCall("gui.NewQRegion2", {1000, kMax, 10, 1, 1}),
                              staticCall("gui.NewQRegion2", {kMax, 0, 1, 10, 1}),
                              staticCall("gui.NewQRegion3", {json({0, kMax - 4, 5, 5}), 1})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("an ellipse reaching the end of the int range"), std::string::npos);
  }
  // One pixel short of it, and as a rectangle at it, the region is made.
  const auto inside = objectOf(call(staticCall("gui.NewQRegion2", {1000, kMax - 1, 10, 1, 1})), "gui.QRegion");
  EXPECT_EQ(call(methodCall(inside, "gui.QRegion", "IsEmpty")), false);
  const auto rectangle = objectOf(call(staticCall("gui.NewQRegion2", {1000, kMax, 10, 1, 0})), "gui.QRegion");
  EXPECT_EQ(call(methodCall(rectangle, "gui.QRegion", "BoundingRect")), json({1000, kMax, 10, 1}));
  expectServing();
}

TEST_F(FuzzFindingsTest, ASceneIndexTreeIsAtMostSixteenLevelsDeep) {
  // Each level doubles the tree's nodes, which Qt allocated when the index
  // was next used (by itemAt, or by a view painting under a dialog's modal
  // loop) and, past the host's memory ceiling, wrote through the failed
  // allocation.
  const std::string S = "widgets.QGraphicsScene";
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), S);
  const auto view = objectOf(call(staticCall("widgets.NewQGraphicsView2", {reference(scene, S), nullptr})),
                             "widgets.QGraphicsView");
  ASSERT_EQ(call(methodCall(view, "widgets.QGraphicsView", "Show")), nullptr);
  const auto item = objectOf(call(staticCall("widgets.NewQGraphicsRectItem2", {json({0, 0, 10, 10}), nullptr})),
                             "widgets.QGraphicsRectItem");
  ASSERT_EQ(call(methodCall(scene, S, "AddItem", {reference(item, "widgets.QGraphicsItem")})), nullptr);
  const auto transform = objectOf(call(staticCall("gui.NewQTransform2")), "gui.QTransform");
  const json itemAt = methodCall(scene, S, "ItemAt", {json({5, 5}), reference(transform, "gui.QTransform")});
  ASSERT_EQ(objectOf(call(itemAt), "widgets.QGraphicsItem"), item);
  const json chosenByQt = call(methodCall(scene, S, "BspTreeDepth"));
  for (int depth : {17, 24, 255}) {
    SCOPED_TRACE(depth);
    EXPECT_NE(expectRefused(methodCall(scene, S, "SetBspTreeDepth", {depth})).find("above the limit of 16"),
              std::string::npos);
    EXPECT_EQ(call(methodCall(scene, S, "BspTreeDepth")), chosenByQt);
    EXPECT_EQ(objectOf(call(itemAt), "widgets.QGraphicsItem"), item);
  }
  // Up to the bound the depth is the program's, and a negative one Qt
  // ignores with its own warning.
  EXPECT_EQ(call(methodCall(scene, S, "SetBspTreeDepth", {16})), nullptr);
  EXPECT_EQ(call(methodCall(scene, S, "BspTreeDepth")), 16);
  EXPECT_EQ(objectOf(call(itemAt), "widgets.QGraphicsItem"), item);
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(scene, S, "SetBspTreeDepth", {-1})), nullptr);
  const auto warnings = host->settledErrorLinesFrom(before);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("uihost: qt: QGraphicsScene::setBspTreeDepth"), std::string::npos) << warnings[0];
  EXPECT_EQ(call(methodCall(scene, S, "BspTreeDepth")), 16);
  expectServing();
}

TEST_F(FuzzFindingsTest, AGrabOfNoPixelsAnswersANullPixmapWithoutPainting) {
  // Qt painted the widgets under a rectangle of no width or no height into
  // its null pixmap, through an inactive painter, and the style's frame of a
  // group box read a pixmap that was not there (first found in a font
  // dialog, whose group boxes lie under such a rectangle).
  const std::string B = "widgets.QGroupBox";
  const auto box = objectOf(call(staticCall("widgets.NewQGroupBox", {nullptr})), B);
  ASSERT_EQ(call(methodCall(box, B, "Resize", {100, 30})), nullptr);
  const json target = reference(box, "core.QObject");
  for (const json& empty : {json({10, 5, 0, 20}), json({10, 5, 20, 0})}) {
    for (const auto& message : {methodCall(box, B, "Grab", {empty}), staticCall("gui.QPixmap_GrabWidget", {target, empty}),
                                staticCall("gui.QPixmap_GrabWidget2", {target, empty[0], empty[1], empty[2], empty[3]})}) {
      SCOPED_TRACE(message.dump());
      const auto before = host->settledErrorLineCount();
      const auto pixmap = objectOf(call(message), "gui.QPixmap");
      EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "IsNull")), true);
      EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 0u);
      expectServing();
    }
  }
  // A rectangle with pixels there is grabbed.
  const auto part = objectOf(call(methodCall(box, B, "Grab", {json({10, 5, 20, 10})})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(part, "gui.QPixmap", "Width")), 20);
  EXPECT_EQ(call(methodCall(part, "gui.QPixmap", "Height")), 10);
  expectServing();
}

TEST_F(FuzzFindingsTest, ATextEditLaysItsTextOutForTheViewportItWasGiven) {
  // Qt deleted the replaced viewport but left the document's layout
  // measuring text on it, and the next resize or text read the deleted
  // widget.
  for (const std::string edit : {"widgets.QTextEdit", "widgets.QPlainTextEdit"}) {
    SCOPED_TRACE(edit);
    const auto documentSize = [&](bool replaceViewport) {
      const auto area = objectOf(call(staticCall("widgets.New" + edit.substr(8), {nullptr})), edit);
      EXPECT_EQ(call(methodCall(area, edit, "Show")), nullptr);
      if (replaceViewport) {
        const auto viewport = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
        EXPECT_EQ(call(methodCall(area, edit, "SetViewport", {reference(viewport, "widgets.QWidget")})), nullptr);
        EXPECT_EQ(objectOf(call(methodCall(area, edit, "Viewport")), "widgets.QWidget"), viewport);
      }
      EXPECT_EQ(call(methodCall(area, edit, "Resize", {300, 200})), nullptr);
      EXPECT_EQ(call(methodCall(area, edit, "SetPlainText", {"a text laid out for the viewport"})), nullptr);
      const auto document = objectOf(call(methodCall(area, edit, "Document")), "gui.QTextDocument");
      return call(methodCall(document, "gui.QTextDocument", "Size"));
    };
    const json kept = documentSize(false);
    ASSERT_TRUE(kept.is_array()) << kept;
    // The same text in an edit of the same size is laid out the same on the
    // viewport that replaced the first.
    EXPECT_EQ(documentSize(true), kept);
    expectServing();
  }
}

TEST_F(FuzzFindingsTest, AColourDialogSqueezedPastItsLayoutKeepsItsColourField) {
  // Fixed narrower than its layout needs, the dialog left its hue and
  // saturation field narrower than the field's frame, and Qt drew the field
  // into an image that could not be made, through null.
  const std::string D = "widgets.QColorDialog";
  const auto dialog = objectOf(call(staticCall("widgets.NewQColorDialog", {nullptr})), D);
  ASSERT_EQ(call(methodCall(dialog, D, "Show")), nullptr);
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{5, 400}, {0, 255}, {2, 1000}, {3, 3}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // The platform's first geometry of the shown window may still arrive
    // after the call and put the dialog back to its own size: fixed again,
    // it keeps the one asked for.
    json size;
    for (int tries = 0; tries < 20 && size != json({width, height}); ++tries) {
      EXPECT_EQ(call(methodCall(dialog, D, "SetFixedSize2", {width, height})), nullptr);
      size = call(methodCall(dialog, D, "Size"));
      if (size != json({width, height})) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(size, json({width, height}));
    expectServing();
  }
  // With room again the dialog is laid out and drawn whole.
  ASSERT_EQ(call(methodCall(dialog, D, "SetFixedSize2", {500, 450})), nullptr);
  const auto picture = objectOf(call(methodCall(dialog, D, "Grab", {json({0, 0, -1, -1})})), "gui.QPixmap");
  EXPECT_EQ(call(methodCall(picture, "gui.QPixmap", "Width")), 500);
  // Choosing a colour moves the field's cross.
  const auto red = objectOf(call(staticCall("gui.NewQColor3", {255, 0, 0, 255})), "gui.QColor");
  EXPECT_EQ(call(methodCall(dialog, D, "SetCurrentColor", {reference(red, "gui.QColor")})), nullptr);
  const auto current = objectOf(call(methodCall(dialog, D, "CurrentColor")), "gui.QColor");
  EXPECT_EQ(call(methodCall(current, "gui.QColor", "Red")), 255);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnItemViewKeepsItsIndexWidgetsInTheViewportThatReplacedItsFirst) {
  // Qt deleted a cell's widget with the replaced viewport, and the table
  // laid the widget it had lost out again at its next resize.
  const std::string T = "widgets.QTableWidget";
  const auto table = objectOf(call(staticCall("widgets.NewQTableWidget2", {3, 3, nullptr})), T);
  ASSERT_EQ(call(methodCall(table, T, "Show")), nullptr);
  const auto label = objectOf(call(staticCall("widgets.NewQLabel", {nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(table, T, "SetCellWidget", {1, 1, reference(label, "widgets.QWidget")})), nullptr);
  const auto viewport = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(table, T, "SetViewport", {reference(viewport, "widgets.QWidget")})), nullptr);
  EXPECT_EQ(call(methodCall(table, T, "Resize", {300, 300})), nullptr);
  // The cell keeps its widget, shown in the new viewport.
  EXPECT_EQ(objectOf(call(methodCall(table, T, "CellWidget", {1, 1})), "widgets.QWidget"), label);
  EXPECT_EQ(objectOf(call(methodCall(label, "widgets.QLabel", "ParentWidget")), "widgets.QWidget"), viewport);
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "IsVisible")), true);
  // Fewer rows take it away as Qt does.
  EXPECT_EQ(call(methodCall(table, T, "SetRowCount", {1})), nullptr);
  waitUntilGone(label, "widgets.QLabel");
  EXPECT_EQ(call(methodCall(table, T, "Resize", {200, 100})), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, ADialogTakesNoExtension) {
  // A dialog keeps its extension by a plain pointer: the program released
  // the widget and the dialog's size hint called through what was left.
  const auto dialog = objectOf(call(staticCall("widgets.NewQColorDialog", {nullptr})), "widgets.QColorDialog");
  const auto edit = objectOf(call(staticCall("widgets.NewQTextEdit", {nullptr})), "widgets.QTextEdit");
  EXPECT_NE(expectRefused(methodCall(dialog, "widgets.QColorDialog", "SetExtension",
                                     {reference(edit, "widgets.QTextEdit")}))
                .find("unknown method"),
            std::string::npos);
  ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "DeleteLater")), nullptr);
  EXPECT_TRUE(call(methodCall(dialog, "widgets.QColorDialog", "SizeHint")).is_array());
  expectServing();
}

TEST_F(FuzzFindingsTest, ADelegateDestroysOnlyAnEditorTheProgramMayRelease) {
  // destroyEditor deletes the widget it is given: given the desktop widget,
  // Qt deleted it and read it again for the application's font metrics.
  const std::string D = "widgets.QStyledItemDelegate";
  const auto delegate = objectOf(call(staticCall("widgets.NewQStyledItemDelegate", {nullptr})), D);
  const auto index = objectOf(call(staticCall("core.NewQModelIndex")), "core.QModelIndex");
  const json anyIndex = reference(index, "core.QModelIndex");
  const auto desktop = objectOf(call(staticCall("widgets.QApplication_Desktop")), "widgets.QDesktopWidget");
  EXPECT_NE(expectRefused(methodCall(delegate, D, "DestroyEditor", {reference(desktop, "widgets.QWidget"), anyIndex}))
                .find("editor: only what the program may release may be deleted"),
            std::string::npos);
  EXPECT_TRUE(call(staticCall("widgets.QApplication_FontMetrics")).is_object());
  // An editor of the program's goes, as its own release would.
  const auto editor = objectOf(call(staticCall("widgets.NewQLineEdit", {nullptr})), "widgets.QLineEdit");
  EXPECT_EQ(call(methodCall(delegate, D, "DestroyEditor", {reference(editor, "widgets.QWidget"), anyIndex})), nullptr);
  waitUntilGone(editor, "widgets.QLineEdit");
  expectServing();
}

TEST_F(FuzzFindingsTest, OnlyTheDesktopWidgetHasTheDesktopWindowType) {
  // An input dialog made with the desktop's window type read the desktop it
  // was taken for, through null.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  ASSERT_EQ(call(methodCall(window, "widgets.QWidget", "Show")), nullptr);
  const json parent = reference(window, "widgets.QWidget");
  const int desktopType = 0x11;
  for (const auto& message : {staticCall("widgets.QInputDialog_GetText", {parent, "x", "y", 0, "", nullptr, desktopType, 0}),
                              staticCall("widgets.NewQWidget", {nullptr, desktopType}),
                              methodCall(window, "widgets.QWidget", "SetWindowFlags", {desktopType | 0x0a49a000})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("the desktop window type"), std::string::npos);
    expectServing();
  }
  // Nor does a desktop widget of the program's own: widgets placed in one
  // crashed when a child of theirs went.
  expectRefused(staticCall("widgets.NewQDesktopWidget"));
  // The other window types are taken as before.
  EXPECT_EQ(call(methodCall(window, "widgets.QWidget", "SetWindowFlags", {0x0b})), nullptr);  // Tool
  EXPECT_EQ(call(methodCall(window, "widgets.QWidget", "WindowType")), 0x0b);
  EXPECT_TRUE(call(staticCall("widgets.QApplication_Desktop")).is_object());
  expectServing();
}

TEST_F(FuzzFindingsTest, AnOpenGLContextLetsGoOfTheContextItSharesWithWhenThatGoes) {
  // The context kept the one to share with as a plain pointer, and
  // ShareContext answered it after it was deleted.
  const std::string G = "gui.QOpenGLContext";
  const auto context = objectOf(call(staticCall("gui.NewQOpenGLContext", {nullptr})), G);
  const auto shared = objectOf(call(staticCall("gui.NewQOpenGLContext", {nullptr})), G);
  ASSERT_EQ(call(methodCall(context, G, "SetShareContext", {reference(shared, G)})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(context, G, "ShareContext")), G), shared);
  ASSERT_EQ(call(methodCall(shared, G, "DeleteLater")), nullptr);
  waitUntilGone(shared, G);
  EXPECT_EQ(call(methodCall(context, G, "ShareContext")), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnItemAdoptsNoObjectThatOwnsItsScene) {
  // The scene deletes its items and an item the effect it was given: an
  // effect that is the scene's parent was deleted twice when the scene went.
  const auto effect = objectOf(call(staticCall("widgets.NewQGraphicsDropShadowEffect", {nullptr})),
                               "widgets.QGraphicsDropShadowEffect");
  const json effectRef = reference(effect, "widgets.QGraphicsDropShadowEffect");
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene3", {0.0, 0.0, 100.0, 100.0, effectRef})),
                              "widgets.QGraphicsScene");
  const auto font = objectOf(call(staticCall("gui.NewQFont")), "gui.QFont");
  const auto item = objectOf(call(methodCall(scene, "widgets.QGraphicsScene", "AddSimpleText",
                                             {"%1 %2", reference(font, "gui.QFont")})),
                             "widgets.QGraphicsSimpleTextItem");
  EXPECT_NE(expectRefused(methodCall(item, "widgets.QGraphicsSimpleTextItem", "SetGraphicsEffect", {effectRef}))
                .find("ancestors"),
            std::string::npos);
  // Another effect, which the scene does not descend from, is taken.
  const auto other = objectOf(call(staticCall("widgets.NewQGraphicsBlurEffect", {nullptr})), "widgets.QGraphicsBlurEffect");
  EXPECT_EQ(call(methodCall(item, "widgets.QGraphicsSimpleTextItem", "SetGraphicsEffect",
                            {reference(other, "widgets.QGraphicsBlurEffect")})),
            nullptr);
  ASSERT_EQ(call(methodCall(scene, "widgets.QGraphicsScene", "DeleteLater")), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AWidgetsWindowMovesUnderNoOtherWindow) {
  // A shown widget's window is the widget's: moved under another widget's
  // window, it was deleted with that widget and again with its own. A third
  // window stays open, or closing the last would end the host.
  const auto keeper = objectOf(call(staticCall("widgets.NewQLabel2", {"open", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(keeper, "widgets.QLabel", "Show")), nullptr);
  const auto first = objectOf(call(staticCall("widgets.NewQTextEdit", {nullptr})), "widgets.QTextEdit");
  const auto second = objectOf(call(staticCall("widgets.NewQTextEdit", {nullptr})), "widgets.QTextEdit");
  std::vector<std::uint64_t> windows;
  for (const auto edit : {first, second}) {
    ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "Show")), nullptr);
    windows.push_back(objectOf(call(methodCall(edit, "widgets.QTextEdit", "WindowHandle")), "gui.QWindow"));
  }
  const std::string line =
      expectRefused(methodCall(windows[0], "gui.QWindow", "SetParent", {reference(windows[1], "gui.QWindow")}));
  EXPECT_NE(line.find("only what the program may release may move"), std::string::npos) << line;
  for (const auto edit : {second, first}) {
    ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "DeleteLater")), nullptr);
    waitUntilGone(edit, "widgets.QTextEdit");
  }
  expectServing();

  // Windows the program made move under each other and back, but not under
  // themselves or their own children.
  const auto outer = objectOf(call(staticCall("gui.NewQWindow", {nullptr})), "gui.QWindow");
  const auto inner = objectOf(call(staticCall("gui.NewQWindow", {nullptr})), "gui.QWindow");
  EXPECT_EQ(call(methodCall(inner, "gui.QWindow", "SetParent", {reference(outer, "gui.QWindow")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(inner, "gui.QWindow", "Parent2")), "gui.QWindow"), outer);
  EXPECT_NE(expectRefused(methodCall(outer, "gui.QWindow", "SetParent", {reference(inner, "gui.QWindow")}))
                .find("cycle of parents"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(inner, "gui.QWindow", "SetParent", {nullptr})), nullptr);
  EXPECT_TRUE(call(methodCall(inner, "gui.QWindow", "Parent2")).is_null());
  ASSERT_EQ(call(methodCall(outer, "gui.QWindow", "DeleteLater")), nullptr);
  waitUntilGone(outer, "gui.QWindow");
  expectServing();
}

TEST_F(FuzzFindingsTest, ALayoutIsInstalledOnNoWidgetBelowItsMenuBar) {
  // Installing a layout moves its menu bar under the widget: a menu bar that
  // is the widget's own parent became its child, and Qt looped for ever.
  const auto outer = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const json outerRef = reference(outer, "widgets.QWidget");
  const auto page = objectOf(call(staticCall("widgets.NewQWizardPage", {outerRef})), "widgets.QWizardPage");
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  ASSERT_EQ(call(methodCall(layout, "widgets.QVBoxLayout", "SetMenuBar", {outerRef})), nullptr);
  EXPECT_NE(expectRefused(methodCall(page, "widgets.QWizardPage", "SetLayout", {reference(layout, "widgets.QLayout")}))
                .find("the layout holds the widget itself or one of its ancestors"),
            std::string::npos);
  // The same layout with a menu bar from elsewhere is installed.
  const auto bar = objectOf(call(staticCall("widgets.NewQMenuBar", {nullptr})), "widgets.QMenuBar");
  ASSERT_EQ(call(methodCall(layout, "widgets.QVBoxLayout", "SetMenuBar", {reference(bar, "widgets.QWidget")})), nullptr);
  EXPECT_EQ(call(methodCall(page, "widgets.QWizardPage", "SetLayout", {reference(layout, "widgets.QLayout")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(bar, "widgets.QMenuBar", "ParentWidget")), "widgets.QWidget"), page);
  ASSERT_EQ(call(methodCall(outer, "widgets.QWidget", "DeleteLater")), nullptr);
  waitUntilGone(outer, "widgets.QWidget");
  expectServing();
}

TEST_F(FuzzFindingsTest, AnImageOf64BitPixelsHasNoDiffusedAlphaMask) {
  // Qt diffuses the error of 64-bit pixels through lines sized for 32-bit
  // ones, and wrote past their end.
  constexpr int kDiffuseAlphaDither = 0x8, kOrderedDither = 0x10;
  constexpr int kRgbx64 = 25, kRgba64Premultiplied = 27, kArgb32 = 5;
  struct Case {
    int format;
    int flags;
    bool refused;
  };
  for (const Case& c : {Case{kRgbx64, kDiffuseAlphaDither, true},
                        Case{kRgba64Premultiplied, kDiffuseAlphaDither | kOrderedDither, true},
                        Case{kRgbx64, 0, false}, Case{kArgb32, kDiffuseAlphaDither, false}}) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", flags " << c.flags);
    const auto image = objectOf(call(staticCall("gui.NewQImage2", {json::array({256, 16}), c.format})), "gui.QImage");
    const json mask = methodCall(image, "gui.QImage", "CreateAlphaMask", {c.flags});
    if (c.refused) {
      EXPECT_NE(expectRefused(mask).find("no diffused alpha mask"), std::string::npos);
    } else {
      EXPECT_NE(objectOf(call(mask), "gui.QImage"), 0u);
    }
  }
  expectServing();
}

TEST_F(FuzzFindingsTest, GeometryAtTheEndOfTheIntRangeIsMeasuredWithoutOverflow) {
  // The host's own measures (the painted window's size, a mapped region's
  // reach) took the int difference of corners that wrapped; the sanitizers
  // report it. A dialog centred over a widget at the range's start, and a
  // region as wide as the whole range, mapped.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const auto keeper = objectOf(call(staticCall("widgets.NewQLabel2", {"open", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(keeper, "widgets.QLabel", "Show")), nullptr);
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton", {nullptr})), "widgets.QPushButton");
  ASSERT_EQ(call(methodCall(button, "widgets.QPushButton", "Move", {kMin, 22})), nullptr);
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(button, "widgets.QWidget"), 0})),
                               "widgets.QDialog");
  ASSERT_EQ(call(methodCall(dialog, "widgets.QDialog", "Show")), nullptr);
  ASSERT_EQ(call(methodCall(dialog, "widgets.QDialog", "Repaint")), nullptr);
  expectServing();

  const auto left = objectOf(call(staticCall("gui.NewQRegion2", {kMin, 0, 100, 10, 0})), "gui.QRegion");
  const auto right = objectOf(call(staticCall("gui.NewQRegion2", {kMax - 200, 0, 100, 10, 0})), "gui.QRegion");
  const auto region = objectOf(call(methodCall(left, "gui.QRegion", "United", {reference(right, "gui.QRegion")})),
                               "gui.QRegion");
  const auto shear = objectOf(call(staticCall("gui.QTransform_FromScale", {161.17, 452.31})), "gui.QTransform");
  ASSERT_FALSE(call(methodCall(shear, "gui.QTransform", "Shear", {113.13, 261.15})).is_null());
  EXPECT_NE(expectRefused(methodCall(shear, "gui.QTransform", "Map7", {reference(region, "gui.QRegion")}))
                .find("a region mapped to"),
            std::string::npos);
  expectServing();
}

TEST_F(FuzzFindingsTest, AFocusFrameFollowsNoWidgetBelowItself) {
  // The frame becomes a child of its widget's parent: following a widget
  // made inside the frame, it became its own ancestor, and Qt looped.
  const std::string F = "widgets.QFocusFrame";
  const auto frame = objectOf(call(staticCall("widgets.NewQFocusFrame", {nullptr})), F);
  const auto inside = objectOf(call(staticCall("widgets.NewQListWidget", {reference(frame, F)})), "widgets.QListWidget");
  EXPECT_NE(expectRefused(methodCall(frame, F, "SetWidget", {reference(inside, "widgets.QWidget")}))
                .find("the widget is the focus frame itself or one of its descendants"),
            std::string::npos);
  expectRefused(methodCall(frame, F, "SetWidget", {reference(frame, "widgets.QWidget")}));
  // A widget elsewhere is followed: the frame moves beside it.
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto edit = objectOf(call(staticCall("widgets.NewQLineEdit", {reference(window, "widgets.QWidget")})),
                             "widgets.QLineEdit");
  EXPECT_EQ(call(methodCall(frame, F, "SetWidget", {reference(edit, "widgets.QWidget")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(frame, F, "ParentWidget")), "widgets.QWidget"), window);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnItemAnimationIsGivenNoItem) {
  // The animation kept a plain pointer to its item, and answered and moved
  // the item after it went.
  const auto animation = objectOf(call(staticCall("widgets.NewQGraphicsItemAnimation", {nullptr})),
                                  "widgets.QGraphicsItemAnimation");
  const auto item = objectOf(call(staticCall("widgets.NewQGraphicsRectItem2", {json::array({0, 0, 10, 10}), nullptr})),
                             "widgets.QGraphicsRectItem");
  expectRefused(methodCall(animation, "widgets.QGraphicsItemAnimation", "SetItem",
                           {reference(item, "widgets.QGraphicsItem")}));
  ASSERT_EQ(call(methodCall(item, "widgets.QGraphicsRectItem", "DestroyQGraphicsRectItem")), nullptr);
  EXPECT_TRUE(call(methodCall(animation, "widgets.QGraphicsItemAnimation", "Item")).is_null());
  expectServing();
}

TEST_F(FuzzFindingsTest, ATabWidgetLetsGoOfACornerWidgetThatGoes) {
  // The tab widget kept its corner widget by a plain pointer: released by
  // the program, it was laid out again when the next child came.
  const std::string T = "widgets.QTabWidget";
  const auto keeper = objectOf(call(staticCall("widgets.NewQLabel2", {"open", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(keeper, "widgets.QLabel", "Show")), nullptr);
  constexpr int kTopLeft = 0, kBottomRight = 3;
  for (const int corner : {kTopLeft, kBottomRight}) {
    SCOPED_TRACE(corner);
    const auto tabs = objectOf(call(staticCall("widgets.NewQTabWidget", {nullptr})), T);
    ASSERT_EQ(call(methodCall(tabs, T, "Show")), nullptr);
    const auto box = objectOf(call(staticCall("widgets.NewQDialogButtonBox", {nullptr})), "widgets.QDialogButtonBox");
    ASSERT_EQ(call(methodCall(tabs, T, "SetCornerWidget", {reference(box, "widgets.QWidget"), corner})), nullptr);
    EXPECT_EQ(objectOf(call(methodCall(tabs, T, "CornerWidget", {corner})), "widgets.QWidget"), box);
    ASSERT_EQ(call(methodCall(box, "widgets.QDialogButtonBox", "DeleteLater")), nullptr);
    waitUntilGone(box, "widgets.QDialogButtonBox");
    EXPECT_TRUE(call(methodCall(tabs, T, "CornerWidget", {corner})).is_null());
    EXPECT_NE(objectOf(call(staticCall("widgets.NewQSlider2", {1, reference(tabs, T)})), "widgets.QSlider"), 0u);
    ASSERT_EQ(call(methodCall(tabs, T, "Repaint")), nullptr);
    // A tab widget released with its corner widget takes the corner widget
    // with it.
    const auto corner2 = objectOf(call(staticCall("widgets.NewQLabel2", {"c", nullptr, 0})), "widgets.QLabel");
    ASSERT_EQ(call(methodCall(tabs, T, "SetCornerWidget", {reference(corner2, "widgets.QWidget"), corner})), nullptr);
    ASSERT_EQ(call(methodCall(tabs, T, "DeleteLater")), nullptr);
    waitUntilGone(corner2, "widgets.QLabel");
  }
  expectServing();
}

TEST_F(FuzzFindingsTest, WidgetsAndWindowsTakeCoordinatesWithinQtsBoundOnAWidgetsSize) {
  // A colour dialog opened over a menu moved to x = -2^31 was centred at
  // x = 2^31 - 292, where its right edge wrapped: laid out to a negative
  // width, its colour field was drawn through null. Every position and size
  // the program gives a widget, window, layout, popup or tool tip stays
  // within 2^24 - 1 either way, so that Qt's sums over them fit in int.
  const auto keeper = objectOf(call(staticCall("widgets.NewQLabel2", {"open", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(keeper, "widgets.QLabel", "Show")), nullptr);
  const auto menu = objectOf(call(staticCall("widgets.NewQMenu2", {"menu", nullptr})), "widgets.QMenu");
  ASSERT_EQ(call(methodCall(menu, "widgets.QMenu", "Show")), nullptr);
  const auto window = objectOf(call(staticCall("gui.NewQWindow", {nullptr})), "gui.QWindow");
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout")), "widgets.QVBoxLayout");
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const std::string W = "widgets.QWidget";
  for (const json& message : {
           methodCall(menu, W, "Move", {kMin, 0}),
           methodCall(menu, W, "Move2", {json({0, kMax})}),
           methodCall(menu, W, "Resize", {kMax, 10}),
           methodCall(menu, W, "SetGeometry", {10, 10, kMax, 10}),
           methodCall(menu, W, "SetGeometry2", {json({16777216, 0, 10, 10})}),
           methodCall(menu, "widgets.QMenu", "Popup", {json({kMax, 0}), nullptr}),
           methodCall(window, "gui.QWindow", "SetX", {kMin}),
           methodCall(window, "gui.QWindow", "Resize", {json({1, kMax})}),
           methodCall(window, "gui.QWindow", "SetGeometry2", {json({0, 0, kMax, 10})}),
           methodCall(layout, "widgets.QBoxLayout", "SetGeometry", {json({kMin, 0, 10, 10})}),
           staticCall("widgets.QToolTip_ShowText", {json({kMax, 0}), "tip", nullptr}),
           // A what's-this popup at x = -2^31 was as bad a parent's window
           // for a colour dialog as the menu.
           staticCall("widgets.QWhatsThis_ShowText", {json({kMin, 1}), "what", nullptr}),
       }) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("within 16777215 pixels"), std::string::npos);
  }
  EXPECT_NE(call(methodCall(menu, W, "X")), kMin);
  EXPECT_NE(call(methodCall(window, "gui.QWindow", "X")), kMin);

  // A colour dialog over the menu opens and is closed as a user closes it.
  auto dialog = std::async(std::launch::async, [menu] {
    return call(staticCall("widgets.QColorDialog_GetRgba", {0xff102030u, false, reference(menu, "widgets.QWidget")}));
  });
  json modal;
  for (int i = 0; i < 300 && !modal.is_object(); ++i) {
    modal = call(staticCall("widgets.QApplication_ActiveModalWidget"));
    if (!modal.is_object()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(modal.is_object()) << "no colour dialog appeared";
  ASSERT_EQ(call(methodCall(objectOf(modal, W), W, "Hide")), nullptr);
  ASSERT_EQ(dialog.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(dialog.get(), json::array({0xff102030u, false}));  // cancelled: the initial colour, not ok

  // At the bound itself they are taken as Qt takes them.
  EXPECT_EQ(call(methodCall(menu, W, "Move", {-16777215, 5})), nullptr);
  EXPECT_EQ(call(methodCall(menu, W, "Pos")), json({-16777215, 5}));
  EXPECT_EQ(call(methodCall(window, "gui.QWindow", "SetGeometry2", {json({16777215, 0, 300, 200})})), nullptr);
  EXPECT_EQ(call(methodCall(window, "gui.QWindow", "Width")), 300);
  EXPECT_EQ(call(methodCall(layout, "widgets.QBoxLayout", "SetGeometry", {json({1, 2, 30, 40})})), nullptr);

  // Scrolling moves a widget's children, so it is bounded by where they go.
  const auto area = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), W);
  const auto child = objectOf(call(staticCall("widgets.NewQLabel2", {"x", reference(area, W), 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(child, W, "Move", {16777000, 0})), nullptr);
  ASSERT_EQ(call(methodCall(area, W, "Show")), nullptr);  // Qt scrolls only a shown widget
  EXPECT_NE(expectRefused(methodCall(area, W, "Scroll", {1000, 0})).find("children would be scrolled"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(area, W, "Scroll", {-1000, 3})), nullptr);
  EXPECT_EQ(call(methodCall(child, W, "Pos")), json({16776000, 3}));
  expectServing();
}

TEST_F(FuzzFindingsTest, ARectangleGivenAsFourIntsKeepsItsFarEdgesWithinInt) {
  // QRect keeps x + width - 1 as its far edge: an ellipse region at
  // y = -2^31 with a negative height wrapped to an ellipse over every scan
  // line of int. A rectangle given as four numbers is refused as one given
  // as an array is.
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const auto widget = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), "widgets.QWidget");
  const auto image = objectOf(call(staticCall("gui.NewQImage3", {8, 8, 4})), "gui.QImage");
  for (const json& message : {
           staticCall("gui.NewQRegion2", {16, kMin, 10, -3, 1}),
           staticCall("gui.NewQRegion3", {json({16, kMin, 10, -3}), 1}),
           staticCall("gui.NewQRegion2", {kMax, 0, 2, 2, 0}),
           methodCall(widget, "widgets.QWidget", "Update2", {10, 0, kMax, 10}),
           methodCall(image, "gui.QImage", "Copy2", {0, kMin, 4, -1}),
       }) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("the rectangle reaches beyond int"), std::string::npos);
  }
  // Rectangles that fit are made as Qt makes them: an ellipse at int's
  // lower end, an empty one of negative height, a copy of part of an image.
  const auto ellipse = objectOf(call(staticCall("gui.NewQRegion2", {16, kMin, 10, 6, 1})), "gui.QRegion");
  EXPECT_EQ(call(methodCall(ellipse, "gui.QRegion", "IsEmpty")), false);
  const json bounds = call(methodCall(ellipse, "gui.QRegion", "BoundingRect"));
  ASSERT_TRUE(bounds.is_array() && bounds.size() == 4u) << bounds;
  EXPECT_LE(bounds[3].get<int>(), 6) << bounds;  // within the rectangle's six lines, not int's range
  const auto empty = objectOf(call(staticCall("gui.NewQRegion2", {16, 0, 10, -3, 1})), "gui.QRegion");
  EXPECT_EQ(call(methodCall(empty, "gui.QRegion", "IsEmpty")), true);
  EXPECT_EQ(call(methodCall(widget, "widgets.QWidget", "Update2", {0, 0, 10, 10})), nullptr);
  const auto part = objectOf(call(methodCall(image, "gui.QImage", "Copy2", {2, 2, 4, 3})), "gui.QImage");
  EXPECT_EQ(call(methodCall(part, "gui.QImage", "Width")), 4);
  EXPECT_EQ(call(methodCall(part, "gui.QImage", "Height")), 3);
  expectServing();
}

TEST_F(FuzzFindingsTest, AWidgetThatTellsItsParentNothingIsKeptByNoLayoutOrBar) {
  // A focus frame tells its parent nothing of its coming and going: added
  // to a status bar and then deleted, it stayed in the bar's list, and the
  // bar's next layout read it.
  const std::string W = "widgets.QWidget";
  const auto bar = objectOf(call(staticCall("widgets.NewQStatusBar", {nullptr})), "widgets.QStatusBar");
  ASSERT_EQ(call(methodCall(bar, "widgets.QStatusBar", "Show")), nullptr);
  const auto frame = objectOf(call(staticCall("widgets.NewQFocusFrame", {nullptr})), "widgets.QFocusFrame");
  const json frameRef = reference(frame, W);
  const auto box = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), W);
  const auto layout = objectOf(call(staticCall("widgets.NewQVBoxLayout2", {reference(box, W)})), "widgets.QVBoxLayout");
  for (const json& message : {methodCall(bar, "widgets.QStatusBar", "AddPermanentWidget", {frameRef, 5}),
                              methodCall(bar, "widgets.QStatusBar", "AddWidget", {frameRef, 0}),
                              methodCall(layout, "widgets.QLayout", "AddWidget", {frameRef})}) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("tells its parent nothing of its going"), std::string::npos);
  }
  ASSERT_EQ(call(methodCall(frame, "widgets.QFocusFrame", "DeleteLater")), nullptr);
  waitUntilGone(frame, "widgets.QFocusFrame");
  // The bar lays out its children again when one is added.
  const auto band = objectOf(call(staticCall("widgets.NewQRubberBand", {0, reference(bar, W)})), "widgets.QRubberBand");
  expectServing();

  // Nor may a widget stop telling, once it may be kept.
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"kept", nullptr, 0})), "widgets.QLabel");
  EXPECT_NE(expectRefused(methodCall(label, W, "SetAttribute", {58 /* WA_NoChildEventsForParent */, true}))
                .find("would stop the widget telling its parent"),
            std::string::npos);
  EXPECT_EQ(call(methodCall(label, W, "SetAttribute", {58, false})), nullptr);
  // Other widgets are kept, and dropped when they go.
  ASSERT_EQ(call(methodCall(bar, "widgets.QStatusBar", "AddPermanentWidget", {reference(label, W), 1})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(label, W, "ParentWidget")), W), bar);
  ASSERT_EQ(call(methodCall(label, "widgets.QLabel", "DeleteLater")), nullptr);
  waitUntilGone(label, "widgets.QLabel");
  ASSERT_EQ(call(methodCall(band, "widgets.QRubberBand", "DeleteLater")), nullptr);
  waitUntilGone(band, "widgets.QRubberBand");
  EXPECT_EQ(call(methodCall(bar, "widgets.QStatusBar", "ShowMessage", {"shown", 0})), nullptr);
  EXPECT_EQ(call(methodCall(bar, "widgets.QStatusBar", "CurrentMessage")), "shown");
  expectServing();
}

TEST_F(FuzzFindingsTest, NoValueIsMadeUninitialised) {
  // QTransform(Qt::Uninitialized) left its numbers as the memory held them:
  // M31 answered 6.95e-310, a pointer's bits, and the transform's type flags
  // were as arbitrary. The three such constructors are not served.
  for (const char* operation : {"gui.NewQTransform", "gui.NewQMatrix", "gui.NewQVector3D2"}) {
    SCOPED_TRACE(operation);
    EXPECT_NE(expectRefused(staticCall(operation, {0})).find("unknown operation"), std::string::npos);
  }
  // The other constructors make the values Qt's defaults make.
  const auto transform = objectOf(call(staticCall("gui.NewQTransform2")), "gui.QTransform");
  EXPECT_EQ(call(methodCall(transform, "gui.QTransform", "IsIdentity")), true);
  EXPECT_EQ(call(methodCall(transform, "gui.QTransform", "M31")), 0.0);
  const auto matrix = objectOf(call(staticCall("gui.NewQMatrix2")), "gui.QMatrix");
  EXPECT_EQ(call(methodCall(matrix, "gui.QMatrix", "IsIdentity")), true);
  const auto vector = objectOf(call(staticCall("gui.NewQVector3D")), "gui.QVector3D");
  EXPECT_EQ(call(methodCall(vector, "gui.QVector3D", "IsNull")), true);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnEditorLetsGoOfADocumentThatGoes) {
  // An editor shows a document it was given by a plain pointer: released
  // by the program (or with its parent), the document was still edited.
  struct Case {
    std::string editorClass;
    std::string constructor;
    bool releaseParent;
  };
  for (const Case& c : {Case{"widgets.QTextEdit", "widgets.NewQTextEdit", false},
                        Case{"widgets.QPlainTextEdit", "widgets.NewQPlainTextEdit", true}}) {
    SCOPED_TRACE(c.editorClass);
    const auto owner = objectOf(call(staticCall("widgets.NewQCompleter", {nullptr})), "widgets.QCompleter");
    const auto document = objectOf(call(staticCall("gui.NewQTextDocument2", {"shown", reference(owner, "core.QObject")})),
                                   "gui.QTextDocument");
    if (c.editorClass == "widgets.QPlainTextEdit") {  // it shows only documents of its own layout
      const auto layout = objectOf(call(staticCall("widgets.NewQPlainTextDocumentLayout",
                                                   {reference(document, "gui.QTextDocument")})),
                                   "widgets.QPlainTextDocumentLayout");
      ASSERT_EQ(call(methodCall(document, "gui.QTextDocument", "SetDocumentLayout",
                                {reference(layout, "gui.QAbstractTextDocumentLayout")})),
                nullptr);
    }
    const auto editor = objectOf(call(staticCall(c.constructor, {nullptr})), c.editorClass);
    ASSERT_EQ(call(methodCall(editor, c.editorClass, "SetDocument", {reference(document, "gui.QTextDocument")})), nullptr);
    EXPECT_EQ(objectOf(call(methodCall(editor, c.editorClass, "Document")), "gui.QTextDocument"), document);
    const auto released = c.releaseParent ? owner : document;
    ASSERT_EQ(call(methodCall(released, c.releaseParent ? "widgets.QCompleter" : "gui.QTextDocument", "DeleteLater")),
              nullptr);
    waitUntilGone(document, "gui.QTextDocument");
    ASSERT_EQ(call(methodCall(editor, c.editorClass, "SetPlainText", {"Hello"})), nullptr);
    EXPECT_EQ(call(methodCall(editor, c.editorClass, "ToPlainText")), "Hello");
    EXPECT_NE(objectOf(call(methodCall(editor, c.editorClass, "Document")), "gui.QTextDocument"), document);
  }
  expectServing();
}

TEST_F(FuzzFindingsTest, ASetterIsNotGivenTheObjectItReplacesAndDeletes) {
  // A completer deletes its model when it is replaced, if the model is its
  // own, and a combo box its item delegate, whoever owns it; neither asks
  // whether the new one is another. Given the one it held, each deleted it
  // and went on with it.
  const std::string C = "widgets.QCompleter";
  const std::string M = "core.QAbstractItemModel";
  const auto completer = objectOf(call(staticCall("widgets.NewQCompleter3", {json::array({"ab", "ac"}), nullptr})), C);
  const auto own = objectOf(call(methodCall(completer, C, "Model")), M);
  EXPECT_NE(expectRefused(methodCall(completer, C, "SetModel", {reference(own, M)}))
                .find("c: the object is the one the call replaces"),
            std::string::npos);
  const auto root = objectOf(call(staticCall("core.NewQModelIndex")), "core.QModelIndex");
  EXPECT_EQ(call(methodCall(own, M, "RowCount", {reference(root, "core.QModelIndex")})), 2);
  EXPECT_EQ(objectOf(call(methodCall(completer, C, "Model")), M), own);
  expectServing();

  // A model the completer does not own it keeps when given it again, and
  // its own model goes as Qt replaces it.
  const auto list = objectOf(call(staticCall("widgets.NewQListWidget", {nullptr})), "widgets.QListWidget");
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "AddItems", {json::array({"x", "y", "z"})})), nullptr);
  const auto shared = objectOf(call(methodCall(list, "widgets.QListWidget", "Model")), M);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(call(methodCall(completer, C, "SetModel", {reference(shared, M)})), nullptr);
    EXPECT_EQ(objectOf(call(methodCall(completer, C, "Model")), M), shared);
  }
  waitUntilGone(own, M);
  EXPECT_EQ(call(methodCall(list, "widgets.QListWidget", "Count")), 3);

  const std::string B = "widgets.QComboBox";
  const std::string D = "widgets.QStyledItemDelegate";
  const auto combo = objectOf(call(staticCall("widgets.NewQComboBox", {nullptr})), B);
  const auto first = objectOf(call(staticCall("widgets.NewQStyledItemDelegate", {nullptr})), D);
  ASSERT_EQ(call(methodCall(combo, B, "SetItemDelegate", {reference(first, D)})), nullptr);
  EXPECT_NE(expectRefused(methodCall(combo, B, "SetItemDelegate", {reference(first, D)}))
                .find("delegate: the object is the one the call replaces"),
            std::string::npos);
  EXPECT_EQ(objectOf(call(methodCall(combo, B, "ItemDelegate")), "widgets.QAbstractItemDelegate"), first);
  // Another delegate replaces it, and the one replaced goes, as in Qt.
  const auto second = objectOf(call(staticCall("widgets.NewQStyledItemDelegate", {nullptr})), D);
  ASSERT_EQ(call(methodCall(combo, B, "SetItemDelegate", {reference(second, D)})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(combo, B, "ItemDelegate")), "widgets.QAbstractItemDelegate"), second);
  waitUntilGone(first, D);
  ASSERT_EQ(call(methodCall(combo, B, "AddItem", {"one", nullptr})), nullptr);
  EXPECT_EQ(call(methodCall(combo, B, "Count")), 1);
  expectServing();
}

TEST_F(FuzzFindingsTest, ImagesThatIndexColoursTransformThroughARotation) {
  // Qt transforms an image of Mono, MonoLSB or Indexed8 pixels through a
  // painter, which reads each pixel's colour from the colour table: when the
  // image's device pixel ratio was not 1, from a copy of its pixels made
  // without the table (a bitmap of ratio -12.01 and one of ratio 2 both
  // crashed the host), and from no table in an image without colours (a
  // new Indexed8 image). Each transforms as the same pixels at ratio 1 do,
  // read as Qt reads them, and keeps its ratio.
  const std::string I = "gui.QImage";
  const std::string Q = "gui.QMatrix";
  auto matrix = [&](double dx, double degrees) {
    const auto m = objectOf(call(staticCall("gui.NewQMatrix2")), Q);
    EXPECT_TRUE(call(methodCall(m, Q, "Translate", {dx, 0.0})).is_object());
    EXPECT_TRUE(call(methodCall(m, Q, "Rotate", {degrees})).is_object());
    return reference(m, Q);
  };
  struct Case {
    std::string what;
    json make;  // an image or a bitmap of 7 x 2 pixels
    std::string className;
    std::vector<json> setUp;  // members and their arguments
    double ratio;
    json matrix;
  };
  const int mono = 1, indexed8 = 3;
  const json bitmap = staticCall("gui.NewQBitmap4", {json::array({7, 2})});
  const std::vector<Case> cases = {
      {"the finding: a bitmap of a negative ratio", bitmap, "gui.QBitmap", {}, -12.01, matrix(33.98, 181.13)},
      {"a bitmap of ratio 2", bitmap, "gui.QBitmap", {}, 2.0, matrix(0, 30)},
      {"a mono image of ratio 2", staticCall("gui.NewQImage3", {7, 2, mono}), I, {json::array({"Fill", 1})}, 2.0,
       matrix(0, 30)},
      {"an indexed image of two colours and ratio 0.5", staticCall("gui.NewQImage3", {7, 2, indexed8}), I,
       {json::array({"Fill", 1}), json::array({"SetColorTable", json::array({0xff102030u, 0xffa0b0c0u})})}, 0.5,
       matrix(0, 90)},
      {"a new indexed image, without colours", staticCall("gui.NewQImage3", {7, 2, indexed8}), I,
       {json::array({"Fill", 0})}, 1.0, matrix(0, 90)},
      {"a mono image whose colours the program removed", staticCall("gui.NewQImage3", {7, 2, mono}), I,
       {json::array({"Fill", 1}), json::array({"SetColorCount", 0})}, 1.0, matrix(0, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool isBitmap = c.className == "gui.QBitmap";
    const auto source = objectOf(call(c.make), c.className);
    for (json args : c.setUp) {
      const std::string member = args[0];
      args.erase(args.begin());
      ASSERT_EQ(call(methodCall(source, c.className, member, args)), nullptr);
    }
    json args = json::array({c.matrix});
    if (!isBitmap) args.push_back(0);  // Qt::FastTransformation
    // What Qt makes of the same pixels at ratio 1, read as its conversion
    // to 32 bits a pixel reads them.
    const auto same = isBitmap ? source
                               : objectOf(call(methodCall(source, I, "ConvertToFormat", {4 /* RGB32 */, 0})), I);
    const auto expected = objectOf(call(methodCall(same, c.className, "Transformed", args)), c.className);
    if (c.ratio != 1.0) {
      ASSERT_EQ(call(methodCall(source, c.className, "SetDevicePixelRatio", {c.ratio})), nullptr);
    }
    const auto result = objectOf(call(methodCall(source, c.className, "Transformed", args)), c.className);
    EXPECT_EQ(call(methodCall(result, c.className, "DevicePixelRatio")), c.ratio);
    const json size = call(methodCall(expected, c.className, "Size"));
    ASSERT_TRUE(size.is_array());
    EXPECT_EQ(call(methodCall(result, c.className, "Size")), size);
    if (!isBitmap) {
      const json centre = {size[0].get<int>() / 2, size[1].get<int>() / 2};
      EXPECT_EQ(call(methodCall(result, I, "Pixel2", {centre})), call(methodCall(expected, I, "Pixel2", {centre})));
    }
    expectServing();
  }
}

TEST_F(FuzzFindingsTest, ABitmapIsTransformedOnlyToABoundedSize) {
  // Bitmaps had no bound of their own on the size of their transformed
  // result, as images and pixmaps have.
  const std::string B = "gui.QBitmap";
  const auto bitmap = objectOf(call(staticCall("gui.NewQBitmap4", {json::array({100, 100})})), B);
  const auto scale = objectOf(call(staticCall("gui.NewQMatrix3", {50.0, 0.0, 0.0, 50.0, 0.0, 0.0})), "gui.QMatrix");
  EXPECT_NE(expectRefused(methodCall(bitmap, B, "Transformed", {reference(scale, "gui.QMatrix")}))
                .find("a transformed image of 5000 x 5000 pixels"),
            std::string::npos);
  const auto fit = objectOf(call(staticCall("gui.NewQMatrix3", {4.0, 0.0, 0.0, 4.0, 0.0, 0.0})), "gui.QMatrix");
  const auto bigger = objectOf(call(methodCall(bitmap, B, "Transformed", {reference(fit, "gui.QMatrix")})), B);
  EXPECT_EQ(call(methodCall(bigger, B, "Size")), json::array({400, 400}));
  expectServing();
}

TEST_F(FuzzFindingsTest, AWidgetTakesNoAttributeThatQtKeepsForItself) {
  // A group box marked visible, never shown, was closed by closeAllWindows
  // through a window it did not have; a widget painted on screen was
  // painted through a paint engine it does not have.
  const std::string W = "widgets.QWidget";
  struct Case {
    int attribute;
    std::string what;
  };
  const std::vector<Case> cases = {{15, "WA_WState_Visible"}, {16, "WA_WState_Hidden"}, {60, "WA_WState_Created"},
                                   {69, "WA_WState_ExplicitShowHide"}, {8, "WA_PaintOnScreen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto box = objectOf(call(staticCall("widgets.NewQGroupBox", {nullptr})), "widgets.QGroupBox");
    const json before = call(methodCall(box, W, "TestAttribute", {c.attribute}));
    ASSERT_TRUE(before.is_boolean());
    for (const bool on : {true, false}) {
      EXPECT_NE(expectRefused(methodCall(box, W, "SetAttribute", {c.attribute, on})).find("Qt's own record"),
                std::string::npos);
    }
    EXPECT_EQ(call(methodCall(box, W, "TestAttribute", {c.attribute})), before);
    // Nothing is shown, so closing every window closes none.
    EXPECT_EQ(call(staticCall("widgets.QApplication_CloseAllWindows")), nullptr);
    EXPECT_EQ(call(methodCall(box, W, "IsVisible")), false);
    expectServing();
    ASSERT_EQ(call(methodCall(box, W, "DeleteLater")), nullptr);
  }
  // The attributes that are the program's to set are taken, and painting
  // goes on as before.
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"shown", nullptr, 0})), "widgets.QLabel");
  for (const int attribute : {55 /* WA_DeleteOnClose */, 51 /* WA_TransparentForMouseEvents */, 100 /* WA_NativeWindow */}) {
    EXPECT_EQ(call(methodCall(label, W, "SetAttribute", {attribute, true})), nullptr);
    EXPECT_EQ(call(methodCall(label, W, "TestAttribute", {attribute})), true);
  }
  ASSERT_EQ(call(methodCall(label, W, "Show")), nullptr);
  EXPECT_EQ(call(methodCall(label, W, "Repaint")), nullptr);
  EXPECT_TRUE(call(methodCall(label, W, "Grab", {json::array({0, 0, -1, -1})})).is_object());
  expectServing();
}

TEST_F(FuzzFindingsTest, ANativeChildWindowPaintsNoTopLevelPastTheBound) {
  // With native windows, a child's window was exposed within the bound,
  // and Qt painted its top-level window's backing store, 16777215 pixels
  // wide, for it: 40 GB.
  const auto when = objectOf(call(staticCall("core.NewQDateTime")), "core.QDateTime");
  const std::string E = "widgets.QDateTimeEdit";
  const auto edit = objectOf(call(staticCall("widgets.NewQDateTimeEdit2", {reference(when, "core.QDateTime"), nullptr})), E);
  ASSERT_EQ(call(methodCall(edit, E, "SetFixedWidth", {2147483647})), nullptr);
  const auto before = host->settledErrorLineCount();
  ASSERT_EQ(call(methodCall(edit, E, "ShowMaximized")), nullptr);
  // The top-level window is reported as not painted.
  EXPECT_TRUE(host->waitForErrorLine(before, [](const std::string& l) {
    return l.find("is not painted") != std::string::npos;
  }));
  ASSERT_TRUE(call(staticCall("widgets.NewQGridLayout", {reference(edit, E)})).is_object());
  const auto line = objectOf(call(staticCall("widgets.NewQLineEdit2", {"1", reference(edit, "widgets.QWidget")})),
                             "widgets.QLineEdit");
  ASSERT_EQ(call(staticCall("core.QCoreApplication_SetAttribute", {3 /* AA_NativeWindows */, true})), nullptr);
  ASSERT_EQ(call(methodCall(line, "widgets.QLineEdit", "ShowFullScreen")), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the exposes that follow
  expectServing();
  EXPECT_EQ(call(methodCall(line, "widgets.QLineEdit", "Text")), "1");
  // Back within the bound, the window paints again.
  ASSERT_EQ(call(methodCall(edit, E, "SetFixedWidth", {400})), nullptr);
  EXPECT_TRUE(call(methodCall(edit, "widgets.QWidget", "Grab", {json::array({0, 0, -1, -1})})).is_object());
  expectServing();
}

TEST_F(FuzzFindingsTest, AWindowMovedToTheEdgeOfIntIsMeasuredWithoutOverflow) {
  // Qt keeps a window's far edge wrapped past int's limit when it is moved
  // there; the host's measure of the window to paint read its width through
  // QRect::width(), which overflowed int there (UBSan stopped the host).
  const std::string W = "widgets.QWidget";
  const auto keeper = objectOf(call(staticCall("widgets.NewQLabel2", {"open", nullptr, 0})), "widgets.QLabel");
  ASSERT_EQ(call(methodCall(keeper, W, "Show")), nullptr);
  const auto window = objectOf(call(staticCall("widgets.NewQWidget", {nullptr, 0})), W);
  ASSERT_EQ(call(methodCall(window, W, "Resize", {276, 30})), nullptr);
  ASSERT_EQ(call(methodCall(window, W, "Move", {2147483512, 2147483600})), nullptr);
  ASSERT_EQ(call(methodCall(window, W, "Show")), nullptr);
  EXPECT_EQ(call(methodCall(window, W, "Repaint")), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its paint requests
  expectServing();
  EXPECT_EQ(call(methodCall(window, W, "IsVisible")), true);
  ASSERT_EQ(call(methodCall(window, W, "DeleteLater")), nullptr);
  waitUntilGone(window, W);
  expectServing();
}

TEST_F(FuzzFindingsTest, AColumnViewsPreviewWidgetIsQtsToDelete) {
  // The column that shows a column view's preview widget keeps it by a
  // plain pointer: released by the program, the widget went, and showing
  // the column read it.
  const std::string V = "widgets.QColumnView";
  const std::string B = "widgets.QPushButton";
  const auto view = objectOf(call(staticCall("widgets.NewQColumnView", {nullptr})), V);
  const auto preview = objectOf(call(staticCall("widgets.NewQPushButton2", {"preview", nullptr})), B);
  ASSERT_EQ(call(methodCall(view, V, "SetPreviewWidget", {reference(preview, "widgets.QWidget")})), nullptr);
  EXPECT_NE(expectRefused(methodCall(preview, B, "DeleteLater")).find("the preview widget of a column view"),
            std::string::npos);
  ASSERT_EQ(call(methodCall(view, V, "Show")), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(view, V, "PreviewWidget")), "widgets.QWidget"), preview);
  EXPECT_EQ(call(methodCall(preview, B, "Text")), "preview");
  // A new preview widget replaces it, and Qt deletes the old one itself.
  const auto next = objectOf(call(staticCall("widgets.NewQPushButton2", {"next", nullptr})), B);
  ASSERT_EQ(call(methodCall(view, V, "SetPreviewWidget", {reference(next, "widgets.QWidget")})), nullptr);
  waitUntilGone(preview, B);
  EXPECT_EQ(objectOf(call(methodCall(view, V, "PreviewWidget")), "widgets.QWidget"), next);
  expectServing();
}

TEST_F(FuzzFindingsTest, PainterPathsAreClippedWithinThePolygonsBound) {
  // Qt clips painter paths as the polygons they flatten to: 65535 points at
  // one place, rotated and subtracted from themselves, took the host past
  // any answer. Paths are bounded as polygons are.
  const std::string P = "gui.QPainterPath";
  const auto many = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  const auto points = objectOf(call(staticCall("gui.NewQPolygonF2", {65535})), "gui.QPolygonF");
  ASSERT_EQ(call(methodCall(many, P, "AddPolygon", {reference(points, "gui.QPolygonF")})), nullptr);
  const auto turn = objectOf(call(staticCall("gui.NewQMatrix2")), "gui.QMatrix");
  ASSERT_TRUE(call(methodCall(turn, "gui.QMatrix", "Rotate", {1.0})).is_object());
  const auto turned = objectOf(call(methodCall(turn, "gui.QMatrix", "Map10", {reference(many, P)})), P);
  for (const std::string member : {"SubtractedInverted", "United", "Intersected", "Subtracted"}) {
    SCOPED_TRACE(member);
    EXPECT_NE(expectRefused(methodCall(turned, P, member, {reference(many, P)})).find("points"), std::string::npos);
    expectServing();
  }
  // Simplifying clips a path against nothing, through the same clipper.
  EXPECT_NE(expectRefused(methodCall(turned, P, "Simplified")).find("points"), std::string::npos);
  expectServing();
  // Paths of a few shapes are clipped as before.
  const auto a = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  const auto b = objectOf(call(staticCall("gui.NewQPainterPath")), P);
  ASSERT_EQ(call(methodCall(a, P, "AddEllipse", {json::array({0, 0, 100, 100})})), nullptr);
  ASSERT_EQ(call(methodCall(b, P, "AddRect", {json::array({50, 50, 100, 100})})), nullptr);
  const auto both = objectOf(call(methodCall(a, P, "United", {reference(b, P)})), P);
  EXPECT_EQ(call(methodCall(both, P, "BoundingRect")), json::array({0.0, 0.0, 150.0, 150.0}));
  const auto simple = objectOf(call(methodCall(both, P, "Simplified")), P);
  EXPECT_EQ(call(methodCall(simple, P, "BoundingRect")), json::array({0.0, 0.0, 150.0, 150.0}));
  expectServing();
}

TEST_F(FuzzFindingsTest, AGraphicsViewScrollsOnlyOverASceneRectangleWithinBounds) {
  // A view's int scroll bars span its scene's rectangle: one reaching int's
  // limit left a bar that Qt's style divided by zero when it was painted.
  const std::string S = "widgets.QGraphicsScene", V = "widgets.QGraphicsView";
  const json tooWide = json::array({-1.0, 2.5, 1e12, 2.5});
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), S);
  const auto view = objectOf(call(staticCall("widgets.NewQGraphicsView2", {reference(scene, S), nullptr})), V);
  const std::vector<json> refused = {
      staticCall("widgets.NewQGraphicsScene2", {tooWide, nullptr}),
      staticCall("widgets.NewQGraphicsScene3", {-1.0, 2.5, 1e12, 2.5, nullptr}),
      methodCall(scene, S, "SetSceneRect", {tooWide}),
      methodCall(scene, S, "SetSceneRect2", {0.0, 0.0, 10.0, 1e300}),
      methodCall(view, V, "SetSceneRect", {tooWide}),
  };
  for (const json& message : refused) {
    SCOPED_TRACE(message.dump());
    EXPECT_NE(expectRefused(message).find("a scene rectangle must be finite and within 1e9"), std::string::npos);
  }
  // Within the bound, the widest scene is shown and scrolled.
  ASSERT_EQ(call(methodCall(scene, S, "SetSceneRect", {json::array({-1e9, 0.0, 2e9, 2.5})})), nullptr);
  ASSERT_EQ(call(methodCall(view, V, "ShowMaximized")), nullptr);
  ASSERT_EQ(call(methodCall(view, V, "Repaint")), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AnItemIsStackedOnlyBeforeASiblingOfItsOwnScene) {
  // Top-level items of two scenes have no parent item either, and Qt moved
  // one scene's list of items by the other item's place in its own.
  const std::string S = "widgets.QGraphicsScene", T = "widgets.QGraphicsTextItem";
  const auto first = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), S);
  const auto second = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), S);
  std::vector<std::uint64_t> items;
  const auto font = objectOf(call(staticCall("gui.NewQFont")), "gui.QFont");
  for (const auto scene : {first, first, first, second}) {
    items.push_back(objectOf(call(methodCall(scene, S, "AddText", {"x", reference(font, "gui.QFont")})), T));
  }
  EXPECT_NE(expectRefused(methodCall(items[0], T, "StackBefore", {reference(items[3], "widgets.QGraphicsItem")}))
                .find("the sibling must have the item's parent and be in the item's scene"),
            std::string::npos);
  // Siblings of one scene are stacked as Qt stacks them.
  EXPECT_EQ(call(methodCall(items[2], T, "StackBefore", {reference(items[0], "widgets.QGraphicsItem")})), nullptr);
  const json stacked = call(methodCall(first, S, "Items", {0}));  // Qt::AscendingOrder: the bottom first
  ASSERT_EQ(stacked.size(), 3u);
  EXPECT_EQ(stacked[0]["___pointer"], items[2]);
  ASSERT_EQ(call(methodCall(second, S, "DeleteLater")), nullptr);
  expectServing();
}

TEST_F(FuzzFindingsTest, AScrollerScrollsOnlyAWidgetOrAGraphicsObject) {
  // Qt takes a scroller's target for a widget or a graphics object: one
  // made for a graphics effect broke the heap when the effect went with the
  // item it was given to.
  const auto effect = objectOf(call(staticCall("widgets.NewQGraphicsDropShadowEffect", {nullptr})),
                               "widgets.QGraphicsDropShadowEffect");
  EXPECT_NE(expectRefused(staticCall("widgets.QScroller_Scroller", {reference(effect, "core.QObject")}))
                .find("a scroller's target is a widget or a graphics object"),
            std::string::npos);
  EXPECT_NE(expectRefused(staticCall("widgets.QScroller_GrabGesture", {reference(effect, "core.QObject"), 0}))
                .find("a scroller's target is a widget or a graphics object"),
            std::string::npos);
  const auto item = objectOf(call(staticCall("widgets.NewQGraphicsSimpleTextItem", {nullptr})),
                             "widgets.QGraphicsSimpleTextItem");
  ASSERT_EQ(call(methodCall(item, "widgets.QGraphicsSimpleTextItem", "SetGraphicsEffect",
                            {reference(effect, "widgets.QGraphicsDropShadowEffect")})),
            nullptr);
  ASSERT_EQ(call(methodCall(item, "widgets.QGraphicsSimpleTextItem", "DestroyQGraphicsSimpleTextItem")), nullptr);
  expectServing();
  // A widget's scroller is the one Qt keeps for it, and goes with it.
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"scrolled", nullptr, 0})), "widgets.QLabel");
  const auto scroller = objectOf(call(staticCall("widgets.QScroller_Scroller", {reference(label, "core.QObject")})),
                                 "widgets.QScroller");
  EXPECT_EQ(objectOf(call(staticCall("widgets.QScroller_Scroller", {reference(label, "core.QObject")})),
                     "widgets.QScroller"),
            scroller);
  ASSERT_EQ(call(methodCall(scroller, "widgets.QScroller", "InstallEventFilter", {reference(label, "core.QObject")})),
            nullptr);
  ASSERT_EQ(call(methodCall(label, "widgets.QLabel", "DeleteLater")), nullptr);
  waitUntilGone(label, "widgets.QLabel");
  expectServing();
}

}  // namespace
}  // namespace vorn::test
