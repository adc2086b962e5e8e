// Arguments that Qt would use unchecked: values that point into another
// object (a text block whose document is gone, a model index of another
// model, a cursor on another document) and integers that index past the
// receiver's end or ask for an allocation without bound. Each is refused
// with one line before Qt sees it; the host lives and answers the next
// call, and the same members with sound arguments still work.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host_session.h"

namespace vorn::test {
namespace {

/// One step of a case: a message and what its answer must be. In the
/// message, "@N" stands for the reference answered by step N and "#N" for
/// its handle.
struct Step {
  // Picks the field that run() reads: Made and Answer use `answer`, Refused uses `reason` and
  // itself demands a null answer.
  enum class Expect { Made, Answer, Refused };
  // JSON text. It is parsed first and substituted after, so a placeholder has to be a string
  // element of its own, quotes included, even where it stands for a number: "#0" in the receiver's
  // place.
  std::string message;
  Expect expect;
  json answer;         // Answer: the answer; Made: the class of the reference
  std::string reason;  // Refused: a part of the one line
};

// The class name travels in `answer` as a JSON string; run() takes it out again for objectOf.
Step made(std::string message, std::string className) {
  return {std::move(message), Step::Expect::Made, json(std::move(className)), {}};
}
Step answers(std::string message, json answer) {
  return {std::move(message), Step::Expect::Answer, std::move(answer), {}};
}
Step refused(std::string message, std::string reason) {
  return {std::move(message), Step::Expect::Refused, nullptr, std::move(reason)};
}

// The order of the steps is part of the case: placeholders count all steps from 0, refused ones
// included, so a step inserted in the middle shifts the numbers that later messages must use.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Returns a copy of `value` with the placeholders replaced at any depth of nested arrays. JSON
// objects are returned as they are, so a placeholder inside one would stay plain text.
json substituted(const json& value, const std::vector<json>& earlier) {
  if (value.is_array()) {
    json out = json::array();
    for (const auto& v : value) out.push_back(substituted(v, earlier));
    return out;
  }
  if (!value.is_string()) return value;
  const auto text = value.get<std::string>();
  // A single character such as "x" or "$" is ordinary text, but a longer string that starts with @
  // or # must go on with digits: std::stoul throws on "#abc".
  if (text.size() < 2 || (text[0] != '@' && text[0] != '#')) return value;
  const auto n = std::stoul(text.substr(1));
  // `earlier` holds only the steps already performed, so a step that names itself or a later one
  // ends here, as does one that names a refused step, whose answer is null. The failure does not
  // stop the case; the message goes out with null in that place.
  if (n >= earlier.size() || !earlier[n].is_object()) {
    ADD_FAILURE() << text << " names no reference";
    return nullptr;
  }
  // For an object answer the host takes the whole reference as an argument, while the receiver's
  // place in a message holds the bare handle.
  return text[0] == '@' ? earlier[n] : earlier[n]["___pointer"];
}

class ArgumentChecksTest : public HostSessionTest {
 protected:
  // Plays the steps in order against the one running host, so objects made by a step stay usable
  // for the steps after it. A failed expectation does not end the loop.
  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<json> earlier;
    for (const auto& step : c.steps) {
      const json message = substituted(json::parse(step.message), earlier);
      SCOPED_TRACE(message.dump());
      // Taken before the call, so that expectOneLine sees only the lines this step causes.
      const auto before = host->settledErrorLineCount();
      const json answer = call(message);
      switch (step.expect) {
        case Step::Expect::Made:
          objectOf(answer, step.answer.get<std::string>());
          break;
        case Step::Expect::Answer:
          EXPECT_EQ(answer, step.answer);
          break;
        case Step::Expect::Refused:
          // Null is also what a method without result answers, so the error line is what tells a
          // refusal from a call that was performed.
          EXPECT_EQ(answer, nullptr);
          expectOneLine(before, step.reason);
          break;
      }
      // Every answer is kept, null ones too, so that the position in `earlier` equals the step's
      // number.
      earlier.push_back(answer);
    }
    // The host lives on.
    EXPECT_TRUE(call(staticCall("core.QCoreApplication_Instance")).is_object());
  }

  // Checks that exactly one line was written since `before`. The line may arrive later than the
  // call's answer, so the first wait is for any line at all; the second read then lets the output
  // settle, so that a surplus line is noticed.
  void expectOneLine(std::size_t before, const std::string& reason) {
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    const auto lines = host->settledErrorLinesFrom(before, std::chrono::milliseconds(120));
    // Guards the reads of lines[0] below. It leaves only this function: run() goes on with the
    // next step.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    // A match anywhere in the line is enough, so the tables may give a reason that is cut short,
    // such as "is above the limit".
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
  }
};

// The first part runs from a literal table. The models of the second part have class names known
// only from the host's answers, so those messages are put together at run time.
TEST_F(ArgumentChecksTest, ValuesThatPointIntoAnotherObjectAreCheckedBeforeEveryUse) {
  // In the first case step 5 releases the document that block #1 and cursor #4 belong to. The same
  // TextDirection call therefore answers 0 in step 2 and is refused in step 7, and making a cursor
  // from @1 works in step 4 but not in step 10. In the second case @2 is a cursor on the separate
  // document made in step 1, while @4 is the edit's own cursor, which SetTextCursor must still
  // accept.
  const Case cases[] = {
      {"a text block whose document is released",
       {made(R"(["","","gui.NewQTextDocument2","","one line",null])", "gui.QTextDocument"),
        made(R"(["","#0","gui.QTextDocument","FirstBlock"])", "gui.QTextBlock"),
        answers(R"(["","#1","gui.QTextBlock","TextDirection"])", 0),
        answers(R"(["","#1","gui.QTextBlock","Text"])", "one line"),
        made(R"(["","","gui.NewQTextCursor6","","@1"])", "gui.QTextCursor"),
        answers(R"(["","#0","gui.QTextDocument","DeleteLater"])", nullptr),
        answers(R"(["","#1","gui.QTextBlock","IsValid"])", false),
        refused(R"(["","#1","gui.QTextBlock","TextDirection"])", "gui.QTextBlock is not valid"),
        // Members that Qt checks itself answer as Qt does.
        answers(R"(["","#1","gui.QTextBlock","Length"])", 0),
        answers(R"(["","#1","gui.QTextBlock","BlockNumber"])", -1),
        refused(R"(["","","gui.NewQTextCursor6","","@1"])", "block: not valid"),
        // A cursor on the released document answers as Qt's null cursor.
        answers(R"(["","#4","gui.QTextCursor","IsNull"])", true),
        answers(R"(["","#4","gui.QTextCursor","Document"])", nullptr)}},
      {"a text cursor of another document",
       {made(R"(["","","widgets.NewQTextEdit2","","mine",null])", "widgets.QTextEdit"),
        made(R"(["","","gui.NewQTextDocument2","","theirs",null])", "gui.QTextDocument"),
        made(R"(["","","gui.NewQTextCursor2","","@1"])", "gui.QTextCursor"),
        refused(R"(["","#0","widgets.QTextEdit","SetTextCursor","@2"])", "cursor: points into another document"),
        made(R"(["","#0","widgets.QTextEdit","TextCursor"])", "gui.QTextCursor"),
        answers(R"(["","#0","widgets.QTextEdit","SetTextCursor","@4"])", nullptr)}},
  };
  for (const auto& c : cases) run(c);

  // The two views' models, as whatever class the host names them.
  const json table = call(staticCall("widgets.NewQTableWidget2", {2, 2, nullptr}));
  // The tree gets no items, which is why its RowCount for the root is 0 below.
  const json tree = call(staticCall("widgets.NewQTreeWidget", {nullptr}));
  // A default-made index is invalid. It serves as the parent when the table's cell is looked up
  // and as the root given to the tree model.
  const json root = call(staticCall("core.NewQModelIndex"));
  const json tableModel = call(methodCall(table["___pointer"], "widgets.QTableWidget", "Model"));
  const json treeModel = call(methodCall(tree["___pointer"], "widgets.QTreeWidget", "Model"));
  // The lines below read the handle and the class name out of both answers, so the test ends here
  // if either is not a reference.
  ASSERT_TRUE(tableModel.is_object() && treeModel.is_object()) << tableModel << treeModel;
  const std::string tableClass = tableModel["___className"], treeClass = treeModel["___className"];
  const json cell = call(methodCall(tableModel["___pointer"], tableClass, "Index", {1, 1, root}));
  ASSERT_TRUE(cell.is_object()) << cell;
  // The messages are built as JSON and dumped because a step holds text, which run() parses again.
  // The references are already in place, so no placeholders are needed. The cell is written with
  // role 2 and read with role 0, which a table widget's items treat as one value, so "x" comes
  // back. The last step reads the cell once more after the refused "y" to show that its value is
  // unchanged.
  run({"a table model's index given to a tree model",
       {answers(json::array({"", tableModel["___pointer"], tableClass, "SetData", cell, "x", 2}).dump(), true),
        answers(json::array({"", tableModel["___pointer"], tableClass, "Data", cell, 0}).dump(), "x"),
        refused(json::array({"", treeModel["___pointer"], treeClass, "Data", cell, 0}).dump(),
                "index: points into another model"),
        refused(json::array({"", treeModel["___pointer"], treeClass, "SetData", cell, "y", 2}).dump(),
                "index: points into another model"),
        refused(json::array({"", tree["___pointer"], "widgets.QTreeWidget", "SetCurrentIndex", cell}).dump(),
                "index: points into another model"),
        // The root (an invalid index) belongs to every model.
        answers(json::array({"", treeModel["___pointer"], treeClass, "RowCount", root}).dump(), 0),
        answers(json::array({"", tableModel["___pointer"], tableClass, "Data", cell, 0}).dump(), "x")}});
}

// The permitted range follows the receiver's size at the moment of the call, so a setter that
// makes the receiver larger also widens what later steps may ask for. Three points give 0..2, and
// both 3 and -1 are tried; an empty polygon has no range to name and gets a wording of its own.
TEST_F(ArgumentChecksTest, IndicesAreCheckedAgainstTheReceiversSize) {
  const Case cases[] = {
      {"a point of a polygon",
       {made(R"(["","","gui.NewQPolygon",""])", "gui.QPolygon"),
        refused(R"(["","#0","gui.QPolygon","SetPoint",100000,1,2])", "index: 100000 is out of range: there is nothing"),
        made(R"(["","","gui.NewQPolygon2","",3])", "gui.QPolygon"),
        refused(R"(["","#2","gui.QPolygon","SetPoint",3,1,2])", "index: 3 is out of range 0..2"),
        refused(R"(["","#2","gui.QPolygon","SetPoint",-1,1,2])", "index: -1 is out of range 0..2"),
        refused(R"(["","#2","gui.QPolygon","Point2",3])", "i: 3 is out of range 0..2"),
        answers(R"(["","#2","gui.QPolygon","SetPoint",2,7,8])", nullptr),
        answers(R"(["","#2","gui.QPolygon","Point2",2])", json({7, 8}))}},
      {"points copied from another polygon",
       {made(R"(["","","gui.NewQPolygon2","",3])", "gui.QPolygon"),
        made(R"(["","","gui.NewQPolygon2","",3])", "gui.QPolygon"),
        refused(R"(["","#0","gui.QPolygon","PutPoints3",1,100000,"@1",0])", "nPoints: 100000 is out of range 0..3"),
        refused(R"(["","#0","gui.QPolygon","PutPoints3",0,2,"@1",2])", "nPoints: 2 is out of range 0..1"),
        refused(R"(["","#0","gui.QPolygon","PutPoints3",0,-1,"@1",0])", "nPoints: -1 is out of range"),
        refused(R"(["","#0","gui.QPolygon","PutPoints3",0,0,"@1",4])", "fromIndex: 4 is out of range 0..3"),
        refused(R"(["","#0","gui.QPolygon","PutPoints3",-1,1,"@1",0])", "index: -1 is out of range"),
        answers(R"(["","#0","gui.QPolygon","PutPoints3",3,2,"@1",1])", nullptr),
        answers(R"(["","#0","gui.QPolygon","Point2",4])", json({0, 0}))}},
      {"an element of a painter path",
       {made(R"(["","","gui.NewQPainterPath",""])", "gui.QPainterPath"),
        refused(R"(["","#0","gui.QPainterPath","SetElementPositionAt",100000,1.0,2.0])", "i: 100000 is out of range"),
        answers(R"(["","#0","gui.QPainterPath","MoveTo",[1.0,1.0]])", nullptr),
        answers(R"(["","#0","gui.QPainterPath","ElementCount"])", 1),
        refused(R"(["","#0","gui.QPainterPath","SetElementPositionAt",1,1.0,2.0])", "i: 1 is out of range 0..0"),
        answers(R"(["","#0","gui.QPainterPath","SetElementPositionAt",0,3.0,4.0])", nullptr)}},
      {"a color of an image's color table",
       {made(R"(["","","gui.NewQImage3","",16,16,3])", "gui.QImage"),
        refused(R"(["","#0","gui.QImage","Color",100000])", "i: 100000 is out of range"),
        answers(R"(["","#0","gui.QImage","SetColorCount",2])", nullptr),
        answers(R"(["","#0","gui.QImage","SetColor",1,4278190335])", nullptr),
        refused(R"(["","#0","gui.QImage","Color",2])", "i: 2 is out of range 0..1"),
        answers(R"(["","#0","gui.QImage","Color",1])", 4278190335LL)}},
      {"an object of a text document, which tells no count of them",
       {made(R"(["","","gui.NewQTextDocument","",null])", "gui.QTextDocument"),
        refused(R"(["","#0","gui.QTextDocument","Object",2000000000])", "unknown method")}},
      {"a row of a grid layout",
       {made(R"(["","","widgets.NewQGridLayout2",""])", "widgets.QGridLayout"),
        refused(R"(["","#0","widgets.QGridLayout","RowStretch",100000])", "row: 100000 is out of range 0..0"),
        refused(R"(["","#0","widgets.QGridLayout","ColumnMinimumWidth",1])", "column: 1 is out of range 0..0"),
        answers(R"(["","#0","widgets.QGridLayout","SetRowStretch",2,5])", nullptr),
        answers(R"(["","#0","widgets.QGridLayout","RowStretch",2])", 5),
        refused(R"(["","#0","widgets.QGridLayout","RowStretch",3])", "row: 3 is out of range 0..2")}},
      {"a length of a text to measure, which Qt read past the text's end",
       {made(R"(["","","widgets.QApplication_FontMetrics",""])", "gui.QFontMetrics"),
        refused(R"(["","#0","gui.QFontMetrics","Width2","\u0000x",2147483647,-1])", "len: 2147483647 is above the limit of 2"),
        refused(R"(["","#0","gui.QFontMetrics","Width","ab",3])", "len: 3 is above the limit of 2"),
        answers(R"(["","#0","gui.QFontMetrics","Width","ab",0])", 0)}},
      {"a row of a graphics grid layout",
       {made(R"(["","","widgets.NewQGraphicsGridLayout","",null])", "widgets.QGraphicsGridLayout"),
        refused(R"(["","#0","widgets.QGraphicsGridLayout","SetRowSpacing",-5,1.0])", "row: -5 is out of range 0..999"),
        answers(R"(["","#0","widgets.QGraphicsGridLayout","SetRowSpacing",3,2.5])", nullptr),
        answers(R"(["","#0","widgets.QGraphicsGridLayout","RowSpacing",3])", 2.5)}},
  };
  // All cases share one host, but each run() starts with an empty `earlier`, so the numbering
  // begins at 0 again and a case cannot refer to another's objects.
  for (const auto& c : cases) run(c);
}

// Here the receiver's own size sets no bound, so fixed limits apply. Values far above a limit are
// mixed with values right at it: a polygon of 1048576 points is made, 256 colors are accepted, and
// tree column 10001 is refused where the limit is 10000.
TEST_F(ArgumentChecksTest, SizesThatWouldAllocateWithoutBoundAreCapped) {
  // Limits for tables depend on both sides. With 1000 rows the columns stop at 1048, which is
  // 1048576 / 1000 rounded down; once there are 10 columns, 100000 rows pass, being 1000000 cells.
  // For the text table 10000 / 3000 gives the 3 rows. Layouts grow to the line that is used: a
  // widget in row 1 of the grid makes RowCount 2, row 2 of the form makes 3, row 4 of the graphics
  // grid makes 5. The line edit's 1048576 steps stop at the end of "hello", position 5, and -2
  // steps forward then lead back to 3.
  const Case cases[] = {
      {"a polygon's size",
       {refused(R"(["","","gui.NewQPolygon2","",200000000])", "size: 200000000 is out of range 0..1048576"),
        refused(R"(["","","gui.NewQPolygonF2","",200000000])", "size: 200000000 is out of range 0..1048576"),
        refused(R"(["","","gui.NewQPolygon2","",-1])", "size: -1 is out of range"),
        made(R"(["","","gui.NewQPolygon2","",1048576])", "gui.QPolygon")}},
      {"a painter path's reserve and an image's color table",
       {made(R"(["","","gui.NewQPainterPath",""])", "gui.QPainterPath"),
        refused(R"(["","#0","gui.QPainterPath","Reserve",1000000000])", "size: 1000000000 is above the limit"),
        answers(R"(["","#0","gui.QPainterPath","Reserve",100])", nullptr),
        made(R"(["","","gui.NewQImage3","",16,16,3])", "gui.QImage"),
        refused(R"(["","#3","gui.QImage","SetColorCount",1000000000])", "a0: 1000000000 is out of range 0..256"),
        answers(R"(["","#3","gui.QImage","SetColorCount",256])", nullptr),
        answers(R"(["","#3","gui.QImage","ColorCount"])", 256)}},
      {"a table widget's cells",
       {refused(R"(["","","widgets.NewQTableWidget2","",100000,100000,null])", "rows: 100000 is out of range 0..10"),
        made(R"(["","","widgets.NewQTableWidget2","",1000,1000,null])", "widgets.QTableWidget"),
        refused(R"(["","#1","widgets.QTableWidget","SetColumnCount",100000])", "columns: 100000 is above the limit of 1048"),
        refused(R"(["","#1","widgets.QTableWidget","SetRowCount",200000000])", "rows: 200000000 is above the limit"),
        answers(R"(["","#1","widgets.QTableWidget","SetColumnCount",10])", nullptr),
        answers(R"(["","#1","widgets.QTableWidget","SetRowCount",100000])", nullptr),
        answers(R"(["","#1","widgets.QTableWidget","ColumnCount"])", 10),
        answers(R"(["","#1","widgets.QTableWidget","SetRowCount",0])", nullptr)}},
      {"a table view's spans",
       {made(R"(["","","widgets.NewQTableWidget2","",5,5,null])", "widgets.QTableWidget"),
        refused(R"(["","#0","widgets.QTableWidget","SetSpan",0,0,100000000,1])", "rowSpan: 100000000 is above the limit"),
        refused(R"(["","#0","widgets.QTableWidget","SetSpan",0,0,1,100000000])", "columnSpan: 100000000 is above"),
        answers(R"(["","#0","widgets.QTableWidget","SetSpan",0,0,2,3])", nullptr),
        answers(R"(["","#0","widgets.QTableWidget","ColumnSpan",0,0])", 3)}},
      {"a tree's columns",
       {made(R"(["","","widgets.NewQTreeWidget","",null])", "widgets.QTreeWidget"),
        refused(R"(["","#0","widgets.QTreeWidget","SetColumnCount",100000000])", "columns: 100000000 is above the limit of 10000"),
        answers(R"(["","#0","widgets.QTreeWidget","SetColumnCount",3])", nullptr),
        made(R"(["","","widgets.NewQTreeWidgetItem","",0])", "widgets.QTreeWidgetItem"),
        refused(R"(["","#3","widgets.QTreeWidgetItem","SetText",200000000,"x"])", "column: 200000000 is above the limit of 10000"),
        refused(R"(["","#3","widgets.QTreeWidgetItem","SetData",10001,0,"x"])", "column: 10001 is above the limit of 10000"),
        answers(R"(["","#3","widgets.QTreeWidgetItem","SetText",2,"x"])", nullptr),
        answers(R"(["","#3","widgets.QTreeWidgetItem","Text",2])", "x")}},
      {"lines of grid and form layouts",
       {made(R"(["","","widgets.NewQGridLayout2",""])", "widgets.QGridLayout"),
        made(R"(["","","widgets.NewQLabel","",null,0])", "widgets.QLabel"),
        refused(R"(["","#0","widgets.QGridLayout","AddWidget2","@1",100000000,0,0])", "row: 100000000 is out of range 0..9999"),
        refused(R"(["","#0","widgets.QGridLayout","AddWidget3","@1",0,0,200000000,1,0])", "rowSpan: 200000000 is above the limit"),
        refused(R"(["","#0","widgets.QGridLayout","SetRowStretch",200000000,1])", "row: 200000000 is out of range 0..9999"),
        refused(R"(["","#0","widgets.QGridLayout","SetDefaultPositioning",200000000,1])", "n: 200000000 is above the limit"),
        answers(R"(["","#0","widgets.QGridLayout","AddWidget3","@1",1,1,1,-1,0])", nullptr),
        answers(R"(["","#0","widgets.QGridLayout","RowCount"])", 2),
        made(R"(["","","widgets.NewQFormLayout","",null])", "widgets.QFormLayout"),
        made(R"(["","","widgets.NewQLabel","",null,0])", "widgets.QLabel"),
        refused(R"(["","#8","widgets.QFormLayout","SetWidget",100000000,0,"@9"])", "row: 100000000 is above the limit of 10000"),
        answers(R"(["","#8","widgets.QFormLayout","SetWidget",2,0,"@9"])", nullptr),
        answers(R"(["","#8","widgets.QFormLayout","RowCount"])", 3)}},
      {"lines of graphics layouts",
       {made(R"(["","","widgets.NewQGraphicsGridLayout","",null])", "widgets.QGraphicsGridLayout"),
        refused(R"(["","#0","widgets.QGraphicsGridLayout","SetRowSpacing",100000000,1.0])", "row: 100000000 is out of range 0..999"),
        refused(R"(["","#0","widgets.QGraphicsGridLayout","SetColumnStretchFactor",1000,1])", "column: 1000 is out of range 0..999"),
        made(R"(["","","widgets.NewQGraphicsWidget","",null,0])", "widgets.QGraphicsWidget"),
        refused(R"(["","#0","widgets.QGraphicsGridLayout","AddItem2","@3",5000,5000,0])", "row: 5000 is out of range 0..999"),
        answers(R"(["","#0","widgets.QGraphicsGridLayout","AddItem2","@3",4,2,0])", nullptr),
        answers(R"(["","#0","widgets.QGraphicsGridLayout","RowCount"])", 5),
        made(R"(["","","widgets.NewQGraphicsLinearLayout","",null])", "widgets.QGraphicsLinearLayout"),
        refused(R"(["","#7","widgets.QGraphicsLinearLayout","SetItemSpacing",100000000,1.0])", "index: 100000000 is out of range 0..9999"),
        answers(R"(["","#7","widgets.QGraphicsLinearLayout","SetItemSpacing",0,1.0])", nullptr)}},
      {"steps of a line edit's cursor",
       {made(R"(["","","widgets.NewQLineEdit2","","hello",null])", "widgets.QLineEdit"),
        refused(R"(["","#0","widgets.QLineEdit","CursorForward",false,2000000000])", "steps: 2000000000 is out of range -1048576..1048576"),
        refused(R"(["","#0","widgets.QLineEdit","CursorBackward",false,-2000000000])", "steps: -2000000000 is out of range"),
        answers(R"(["","#0","widgets.QLineEdit","SetCursorPosition",0])", nullptr),
        answers(R"(["","#0","widgets.QLineEdit","CursorForward",true,1048576])", nullptr),
        answers(R"(["","#0","widgets.QLineEdit","SelectedText"])", "hello"),
        answers(R"(["","#0","widgets.QLineEdit","CursorForward",false,-2])", nullptr),
        answers(R"(["","#0","widgets.QLineEdit","CursorPosition"])", 3)}},
      {"a text table and a formatted number",
       {made(R"(["","","gui.NewQTextDocument","",null])", "gui.QTextDocument"),
        made(R"(["","","gui.NewQTextCursor2","","@0"])", "gui.QTextCursor"),
        refused(R"(["","#1","gui.QTextCursor","InsertTable2",3000,3000])", "rows: 3000 is above the limit of 3"),
        refused(R"(["","#1","gui.QTextCursor","InsertTable2",1,20000])", "cols: 20000 is above the limit of 10000"),
        made(R"(["","#1","gui.QTextCursor","InsertTable2",2,3])", "gui.QTextTable"),
        made(R"(["","","core.NewQLocale2","","en_US"])", "core.QLocale"),
        refused(R"(["","#5","core.QLocale","ToCurrencyString8",1.5,"$",1000000000])", "precision: 1000000000 is above the limit of 1000"),
        answers(R"(["","#5","core.QLocale","ToCurrencyString8",1.5,"$",2])", "$1.50")}},
  };
  // Each of these cases ends with a call that must succeed, so a host that was harmed by a refused
  // size, or a limit set too low for ordinary use, shows up within the case itself.
  for (const auto& c : cases) run(c);
}

}  // namespace
}  // namespace vorn::test
