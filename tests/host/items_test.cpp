// Items against the real host: graphics items, item-view items, layout items
// and scene events live as the host's own objects, are followed when Qt
// deletes them, and never reach Qt in a way that would make it delete one
// twice, keep a deleted one or loop through a cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "host_session.h"

namespace vorn::test {
namespace {

// Drives the host's graphics items, item-view items, layout items and scene events through the
// handles it answers, and follows each handle as ownership of its object changes. A test builds
// its objects with make(), which sends the constructor call and takes the handle from the answer,
// then works on them with further calls. Calls the host must turn down go through expectRefused(),
// which needs a null answer and exactly one new error line. Where DeleteLater is used,
// eventually() has to come first, because the object may outlive the answer to that call.
class ItemsTest : public HostSessionTest {
 protected:
  // The wire name selects one constructor, often with a number behind it, while className names
  // the class the answer is read as: "widgets.NewQGraphicsEllipseItem3" gives a
  // "widgets.QGraphicsEllipseItem".
  std::uint64_t make(const std::string& wire, json args, const std::string& className) {
    return objectOf(call(staticCall(wire, std::move(args))), className);
  }
  std::uint64_t pen() { return make("gui.NewQPen", json::array(), "gui.QPen"); }
  std::uint64_t brush() { return make("gui.NewQBrush", json::array(), "gui.QBrush"); }

  /// Expects `message` to be answered null with one error line naming `why`.
  void expectRefused(const json& message, const std::string& why) {
    // The assertions below are shared by many calls, so a failure has to print the message it
    // belongs to.
    SCOPED_TRACE(message.dump());
    // Counted before the call, so that error lines from earlier calls, such as those made while
    // polling in eventually(), are not taken for this one's.
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr);
    const auto lines = host->settledErrorLinesFrom(before);
    // Two lines fail as well as none. The assertion also guards lines[0] below; being fatal only
    // to this helper, it lets the calling test go on.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
  }

  /// What DeleteLater releases goes in a later turn of the host's event
  /// loop, and calls that arrive meanwhile may be served first: asks `done`
  /// (a call that tells) until it says so, for up to two seconds.
  static bool eventually(const std::function<bool()>& done) {
    // 400 pauses of 5 ms make the two seconds; the time spent inside `done` comes on top. `done`
    // is asked before the first pause, so a condition that already holds costs no waiting.
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

// Follows one scene from its first item to its deletion. Items enter it in three ways: made by the
// scene, made with a parent that is in it, and given such a parent later. One item is destroyed
// alone, and the others must go with the scene.
TEST_F(ItemsTest, GraphicsItemsLiveInTheirSceneAndGoWithIt) {
  const auto scene = make("widgets.NewQGraphicsScene", {nullptr}, "widgets.QGraphicsScene");
  const json added = call(methodCall(scene, "widgets.QGraphicsScene", "AddRect2",
                                     {1, 2, 30, 40, reference(pen(), "gui.QPen"), reference(brush(), "gui.QBrush")}));
  const auto rect = objectOf(added, "widgets.QGraphicsRectItem");
  // Its own class's members and its bases' members, under either class name.
  EXPECT_EQ(call(methodCall(rect, "widgets.QGraphicsRectItem", "SetPos2", {5, 6})), nullptr);
  // The 5 is the position set just above. The rectangle's own x of 1 belongs to its shape in item
  // coordinates and does not show here.
  EXPECT_EQ(call(methodCall(rect, "widgets.QGraphicsItem", "X")), 5);
  EXPECT_EQ(call(methodCall(rect, "widgets.QGraphicsRectItem", "Scene")).value("___pointer", 0u), scene);
  // A child made with a parent, and the scene's list answering the same handles.
  const auto child = make("widgets.NewQGraphicsEllipseItem3", {0, 0, 4, 4, reference(rect, "widgets.QGraphicsItem")},
                          "widgets.QGraphicsEllipseItem");
  // No call added the ellipse to the scene: it is there because its parent is, which makes two
  // items with the rectangle.
  const json items = call(methodCall(scene, "widgets.QGraphicsScene", "Items", {0}));
  ASSERT_TRUE(items.is_array()) << items.dump();
  ASSERT_EQ(items.size(), 2u);
  // A set, so the order of the scene's list does not matter. The size check above is still needed,
  // since a handle listed twice would vanish in the set.
  std::set<std::uint64_t> handles;
  for (const json& item : items) handles.insert(item.value("___pointer", 0u));
  EXPECT_EQ(handles, (std::set<std::uint64_t>{rect, child}));
  EXPECT_EQ(objectOf(call(methodCall(child, "widgets.QGraphicsItem", "ParentItem")), "widgets.QGraphicsItem"), rect);

  // A graphics object is a QObject, answered as one, and takes items' members.
  const auto text = objectOf(call(methodCall(scene, "widgets.QGraphicsScene", "AddSimpleText",
                                             {"hi", reference(make("gui.NewQFont", json::array(), "gui.QFont"), "gui.QFont")})),
                             "widgets.QGraphicsSimpleTextItem");
  const auto textObject = make("widgets.NewQGraphicsTextItem2", {"words", nullptr}, "widgets.QGraphicsTextItem");
  // Made without a parent, the text item enters the scene only through this call, and for that
  // reason it must be gone too once the scene is deleted.
  EXPECT_EQ(call(methodCall(textObject, "widgets.QGraphicsTextItem", "SetParentItem", {reference(rect, "widgets.QGraphicsItem")})),
            nullptr);
  EXPECT_EQ(call(methodCall(textObject, "widgets.QGraphicsTextItem", "SetPos2", {3, 0})), nullptr);
  EXPECT_EQ(call(methodCall(textObject, "widgets.QGraphicsTextItem", "X")), 3);

  // Destroying one item removes it from the scene.
  EXPECT_EQ(call(methodCall(text, "widgets.QGraphicsSimpleTextItem", "DestroyQGraphicsSimpleTextItem")), nullptr);
  expectRefused(methodCall(text, "widgets.QGraphicsSimpleTextItem", "Text"), "no longer exists");
  // The scene deletes the rest when it goes.
  EXPECT_EQ(call(methodCall(scene, "widgets.QGraphicsScene", "DeleteLater")), nullptr);
  // X of the living rectangle is 5, so null can only mean that it is gone. The scene deletes its
  // items together, so waiting for one is enough before the others are checked.
  ASSERT_TRUE(eventually([&] { return call(methodCall(rect, "widgets.QGraphicsItem", "X")).is_null(); }));
  for (const auto gone : {rect, child}) {
    expectRefused(methodCall(gone, "widgets.QGraphicsItem", "X"), "no longer exists");
  }
  expectRefused(methodCall(textObject, "widgets.QGraphicsTextItem", "X"), "no longer exists");
}

// Takes list, table and tree items through their owners: made by the widget or by the program,
// held, taken out, cloned, and deleted with the widget. The same item must keep the same handle
// throughout.
TEST_F(ItemsTest, ItemViewItemsAreTheHostsOwnWhoeverMakesThem) {
  const auto list = make("widgets.NewQListWidget", {nullptr}, "widgets.QListWidget");
  // One argument that is itself a list. The arrays are spelled out because the JSON library reads
  // nested braces holding a pair of strings, as in {{"a", "b"}}, as an object with key "a".
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "AddItems", json::array({json::array({"a", "b"})}))), nullptr);
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "InsertItem2", {0, "first"})), nullptr);
  const auto first = objectOf(call(methodCall(list, "widgets.QListWidget", "Item", {0})), "widgets.QListWidgetItem");
  EXPECT_EQ(call(methodCall(first, "widgets.QListWidgetItem", "Text")), "first");
  EXPECT_EQ(call(methodCall(first, "widgets.QListWidgetItem", "SetText", {"renamed"})), nullptr);
  // No row has been made current, so the list has no current item and null is its plain answer.
  EXPECT_EQ(call(methodCall(list, "widgets.QListWidget", "CurrentItem")), nullptr);
  // Taken out, it is the program's, until its Destroy.
  EXPECT_EQ(objectOf(call(methodCall(list, "widgets.QListWidget", "TakeItem", {0})), "widgets.QListWidgetItem"), first);
  EXPECT_EQ(call(methodCall(list, "widgets.QListWidget", "Count")), 2);
  EXPECT_EQ(call(methodCall(first, "widgets.QListWidgetItem", "Text")), "renamed");
  EXPECT_EQ(call(methodCall(first, "widgets.QListWidgetItem", "DestroyQListWidgetItem")), nullptr);
  expectRefused(methodCall(first, "widgets.QListWidgetItem", "Text"), "no longer exists");
  // The rows were "first", "a", "b"; taking out row 0 left "a", "b", so row 1 is now "b".
  const auto b = objectOf(call(methodCall(list, "widgets.QListWidget", "Item", {1})), "widgets.QListWidgetItem");
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "Clear")), nullptr);
  // No polling is needed here: Clear deletes the items before it returns, unlike DeleteLater.
  expectRefused(methodCall(b, "widgets.QListWidgetItem", "Text"), "no longer exists");

  // A table makes its header items from the host's prototype.
  const auto table = make("widgets.NewQTableWidget2", {2, 2, nullptr}, "widgets.QTableWidget");
  ASSERT_EQ(call(methodCall(table, "widgets.QTableWidget", "SetHorizontalHeaderLabels", json::array({json::array({"Name", "Size"})}))), nullptr);
  const auto header = objectOf(call(methodCall(table, "widgets.QTableWidget", "HorizontalHeaderItem", {1})),
                               "widgets.QTableWidgetItem");
  EXPECT_EQ(call(methodCall(header, "widgets.QTableWidgetItem", "Text")), "Size");
  const auto cell = make("widgets.NewQTableWidgetItem2", {"cell", 0}, "widgets.QTableWidgetItem");
  ASSERT_EQ(call(methodCall(table, "widgets.QTableWidget", "SetItem", {1, 0, reference(cell, "widgets.QTableWidgetItem")})),
            nullptr);
  EXPECT_EQ(objectOf(call(methodCall(table, "widgets.QTableWidget", "Item", {1, 0})), "widgets.QTableWidgetItem"), cell);
  // The holder may be the same table: the cell sits at row 1, column 0, and so cannot become the
  // header of row 0 as well.
  expectRefused(methodCall(table, "widgets.QTableWidget", "SetVerticalHeaderItem", {0, reference(cell, "widgets.QTableWidgetItem")}),
                "a table holds the item already");

  // A tree: items with children, its header the host's own.
  const auto tree = make("widgets.NewQTreeWidget", {nullptr}, "widgets.QTreeWidget");
  const auto top = make("widgets.NewQTreeWidgetItem2", {json::array({"top"}), 0}, "widgets.QTreeWidgetItem");
  // The leaf gets its parent here and is never added to the tree by itself. Adding `top` brings it
  // along, which is why SetHeaderItem below finds it already held.
  const auto leaf = make("widgets.NewQTreeWidgetItem7", {reference(top, "widgets.QTreeWidgetItem"), json::array({"leaf"}), 0},
                         "widgets.QTreeWidgetItem");
  ASSERT_EQ(call(methodCall(tree, "widgets.QTreeWidget", "AddTopLevelItem", {reference(top, "widgets.QTreeWidgetItem")})),
            nullptr);
  EXPECT_EQ(objectOf(call(methodCall(tree, "widgets.QTreeWidget", "TopLevelItem", {0})), "widgets.QTreeWidgetItem"), top);
  EXPECT_EQ(call(methodCall(leaf, "widgets.QTreeWidgetItem", "Text", {0})), "leaf");
  const auto treeHeader = objectOf(call(methodCall(tree, "widgets.QTreeWidget", "HeaderItem")), "widgets.QTreeWidgetItem");
  EXPECT_EQ(call(methodCall(treeHeader, "widgets.QTreeWidgetItem", "SetText", {0, "Column"})), nullptr);
  // The tree still uses its header item, so Destroy is refused, whereas the list item above could
  // be destroyed once it was taken out.
  expectRefused(methodCall(treeHeader, "widgets.QTreeWidgetItem", "DestroyQTreeWidgetItem"), "header");
  expectRefused(methodCall(tree, "widgets.QTreeWidget", "SetHeaderItem", {reference(leaf, "widgets.QTreeWidgetItem")}),
                "a tree holds the item already");
  // The root cannot become a child of its own leaf.
  expectRefused(methodCall(leaf, "widgets.QTreeWidgetItem", "AddChild", {reference(top, "widgets.QTreeWidgetItem")}),
                "cycle of parents");
  // A clone is the host's too, children included.
  const auto copy = objectOf(call(methodCall(top, "widgets.QTreeWidgetItem", "Clone")), "widgets.QTreeWidgetItem");
  const auto copiedLeaf = objectOf(call(methodCall(copy, "widgets.QTreeWidgetItem", "Child", {0})), "widgets.QTreeWidgetItem");
  EXPECT_EQ(call(methodCall(copiedLeaf, "widgets.QTreeWidgetItem", "Text", {0})), "leaf");
  // Deleting the tree deletes its items, not the free copy.
  ASSERT_EQ(call(methodCall(tree, "widgets.QTreeWidget", "DeleteLater")), nullptr);
  ASSERT_TRUE(eventually([&] { return call(methodCall(leaf, "widgets.QTreeWidgetItem", "Text", {0})).is_null(); }));
  expectRefused(methodCall(leaf, "widgets.QTreeWidgetItem", "Text", {0}), "no longer exists");
  EXPECT_EQ(call(methodCall(copiedLeaf, "widgets.QTreeWidgetItem", "Text", {0})), "leaf");
}

// Covers both ways an item made by Qt could reach the program, as a signal's argument and as a
// call's answer. The callback is connected first, since the later change of row is what sends the
// signal.
TEST_F(ItemsTest, AnItemQtMadeItselfIsNeverHandedOutNorThrownIntoQt) {
  const auto list = make("widgets.NewQListWidget", {nullptr}, "widgets.QListWidget");
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "ConnectCurrentItemChanged", {"___REMOTE_CALLBACK___"})),
            nullptr);
  // Rows inserted through the model are items Qt makes.
  const auto model = objectOf(call(methodCall(list, "widgets.QListWidget", "Model")), "core.QAbstractItemModel");
  // An index made without arguments is invalid, which in Qt's models stands for the root;
  // InsertRows below thus puts one top-level row at position 0.
  const auto root = make("core.NewQModelIndex", json::array(), "core.QModelIndex");
  ASSERT_EQ(call(methodCall(model, "core.QAbstractItemModel", "InsertRows", {0, 1, reference(root, "core.QModelIndex")})),
            true);
  // The signal carrying it is dropped with one line; the call that caused it is answered.
  expectRefused(methodCall(list, "widgets.QListWidget", "SetCurrentRow", {0}), "a signal was not delivered");
  EXPECT_EQ(call(methodCall(list, "widgets.QListWidget", "CurrentRow")), 0);
  expectRefused(methodCall(list, "widgets.QListWidget", "Item", {0}), "made by Qt itself");
}

// Unlike item handles, those of an index and a text block outlive what they point into: calls on
// them are still answered, with invalid or empty values instead of a refusal.
TEST_F(ItemsTest, IndexesAndBlocksGoInvalidWithTheirModelOrDocument) {
  const auto list = make("widgets.NewQListWidget", {nullptr}, "widgets.QListWidget");
  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "AddItems", json::array({json::array({"a", "b"})}))), nullptr);
  const auto model = objectOf(call(methodCall(list, "widgets.QListWidget", "Model")), "core.QAbstractItemModel");
  const auto root = make("core.NewQModelIndex", json::array(), "core.QModelIndex");
  const auto index = objectOf(call(methodCall(model, "core.QAbstractItemModel", "Index",
                                              {1, 0, reference(root, "core.QModelIndex")})),
                              "core.QModelIndex");
  // Role 0 is Qt's display role, so Data gives the text of row 1.
  EXPECT_EQ(call(methodCall(index, "core.QModelIndex", "Data", {0})), "b");
  const auto edit = make("widgets.NewQTextEdit2", {"hello", nullptr}, "widgets.QTextEdit");
  const auto document = objectOf(call(methodCall(edit, "widgets.QTextEdit", "Document")), "gui.QTextDocument");
  const auto block = objectOf(call(methodCall(document, "gui.QTextDocument", "FirstBlock")), "gui.QTextBlock");
  EXPECT_EQ(call(methodCall(block, "gui.QTextBlock", "Text")), "hello");

  ASSERT_EQ(call(methodCall(list, "widgets.QListWidget", "DeleteLater")), nullptr);
  ASSERT_EQ(call(methodCall(edit, "widgets.QTextEdit", "DeleteLater")), nullptr);
  // The list and the editor own the model and the document and are deleted separately, so each is
  // waited for. The wait is for false, not null, because IsValid goes on answering.
  EXPECT_TRUE(eventually([&] { return call(methodCall(index, "core.QModelIndex", "IsValid")) == false; }));
  EXPECT_TRUE(eventually([&] { return call(methodCall(block, "gui.QTextBlock", "IsValid")) == false; }));
  EXPECT_EQ(call(methodCall(index, "core.QModelIndex", "Data", {0})), nullptr);
  EXPECT_EQ(call(methodCall(index, "core.QModelIndex", "Model")), nullptr);
  EXPECT_EQ(call(methodCall(block, "gui.QTextBlock", "IsValid")), false);
  EXPECT_EQ(call(methodCall(block, "gui.QTextBlock", "Text")), "");
}

// Checks what a layout may take in and hand out: a free spacer once, but neither a spacer another
// layout holds nor a layout passed as a plain item.
TEST_F(ItemsTest, LayoutItemsAreAddedOnceAndQtsOwnAreRefused) {
  const auto panel = make("widgets.NewQWidget", {nullptr, 0}, "widgets.QWidget");
  const auto row = make("widgets.NewQHBoxLayout2", {reference(panel, "widgets.QWidget")}, "widgets.QHBoxLayout");
  const auto other = make("widgets.NewQHBoxLayout", json::array(), "widgets.QHBoxLayout");
  const auto spacer = make("widgets.NewQSpacerItem", {10, 20, 0, 0}, "widgets.QSpacerItem");
  ASSERT_EQ(call(methodCall(row, "widgets.QHBoxLayout", "AddItem", {reference(spacer, "widgets.QLayoutItem")})), nullptr);
  EXPECT_EQ(objectOf(call(methodCall(row, "widgets.QHBoxLayout", "ItemAt", {0})), "widgets.QLayoutItem"), spacer);
  EXPECT_EQ(call(methodCall(spacer, "widgets.QSpacerItem", "IsEmpty")), true);
  expectRefused(methodCall(other, "widgets.QHBoxLayout", "AddItem", {reference(spacer, "widgets.QLayoutItem")}),
                "a layout holds the item already");
  // A layout is a QLayoutItem too, so its class alone would fit this parameter; it is refused for
  // being a layout.
  expectRefused(methodCall(row, "widgets.QHBoxLayout", "AddItem", {reference(other, "widgets.QLayoutItem")}),
                "added as a layout");
  // The layout's own QLayoutItem members, reached through the QObject.
  EXPECT_EQ(call(methodCall(row, "widgets.QHBoxLayout", "IsEmpty")), true);
  // A widget's item is made by Qt: the call is answered null, with the reason.
  const auto label = make("widgets.NewQLabel2", {"x", nullptr, 0}, "widgets.QLabel");
  ASSERT_EQ(call(methodCall(row, "widgets.QHBoxLayout", "AddWidget", {reference(label, "widgets.QWidget"), 0, 0})), nullptr);
  // The spacer has index 0, so the label's item is at 1.
  expectRefused(methodCall(row, "widgets.QHBoxLayout", "ItemAt", {1}), "made by Qt itself");
}

// Sends handles of the wrong kind, parents that would form a loop and a handle never given out,
// each with its own reason in the error line, then checks that untouched objects still answer.
TEST_F(ItemsTest, WrongItemsAreRefused) {
  const auto scene = make("widgets.NewQGraphicsScene", {nullptr}, "widgets.QGraphicsScene");
  const auto listItem = make("widgets.NewQListWidgetItem2", {"x", nullptr, 0}, "widgets.QListWidgetItem");
  const auto outer = make("widgets.NewQGraphicsRectItem", {nullptr}, "widgets.QGraphicsRectItem");
  const auto inner = make("widgets.NewQGraphicsRectItem", {reference(outer, "widgets.QGraphicsItem")},
                          "widgets.QGraphicsRectItem");
  const auto font = make("gui.NewQFont", json::array(), "gui.QFont");
  // The 155 is the event's type, which Type answers below.
  const auto event = make("widgets.NewQGraphicsSceneMouseEvent", {155}, "widgets.QGraphicsSceneMouseEvent");
  EXPECT_EQ(call(methodCall(event, "widgets.QGraphicsSceneMouseEvent", "SetButton", {1})), nullptr);
  EXPECT_EQ(call(methodCall(event, "widgets.QGraphicsSceneMouseEvent", "Button")), 1);
  EXPECT_EQ(call(methodCall(event, "widgets.QGraphicsSceneMouseEvent", "Type")), 155);  // QEvent's member

  // The reference claims to be a graphics item, but the handle belongs to a list item: the object
  // itself decides, not the class name sent along.
  expectRefused(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(listItem, "widgets.QGraphicsItem")}),
                "not an item of the expected class");
  expectRefused(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(font, "gui.QFont")}), "value object");
  expectRefused(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(scene, "widgets.QGraphicsScene")}),
                "not an item of the expected class");
  // The same check on the object being called: a base class's name is accepted, as for the
  // rectangle in the first test, but an unrelated one is not.
  expectRefused(methodCall(listItem, "widgets.QGraphicsItem", "X"), "the object is a widgets.QListWidgetItem");
  expectRefused(methodCall(outer, "widgets.QGraphicsRectItem", "SetParentItem", {reference(inner, "widgets.QGraphicsItem")}),
                "cycle of parents");
  // The shortest cycle, an item as its own parent; the one above runs from outer to inner and
  // back.
  expectRefused(methodCall(outer, "widgets.QGraphicsRectItem", "SetParentItem", {reference(outer, "widgets.QGraphicsItem")}),
                "cycle of parents");
  // A handle that was never given out is "unknown", a different reason from "no longer exists" for
  // one whose object is gone.
  expectRefused(methodCall(scene, "widgets.QGraphicsScene", "AddItem", {reference(999999, "widgets.QGraphicsItem")}),
                "unknown handle");
  const auto group = make("widgets.NewQGraphicsItemGroup", {nullptr}, "widgets.QGraphicsItemGroup");
  expectRefused(methodCall(group, "widgets.QGraphicsItemGroup", "AddToGroup", {reference(group, "widgets.QGraphicsItem")}),
                "cycle of parents");
  EXPECT_EQ(call(methodCall(event, "widgets.QGraphicsSceneMouseEvent", "DestroyQGraphicsSceneMouseEvent")), nullptr);
  expectRefused(methodCall(event, "widgets.QGraphicsSceneMouseEvent", "Button"), "no longer exists");
  // The item was never moved, so x is 0; a number instead of null shows that it survived the
  // refused calls around it.
  EXPECT_EQ(call(methodCall(inner, "widgets.QGraphicsItem", "X")), 0) << "the host lives on";
}

}  // namespace
}  // namespace vorn::test
