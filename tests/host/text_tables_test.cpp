// Tables in a text document, driven through the program's generated
// wrappers against the real host: a program builds a 3x2 table, writes into
// its cells, reads its frame format back and merges cells; indices outside
// the table and sizes past the cap are refused with one line, and a table
// or cell whose document is gone (or whose table was removed) is refused,
// never a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/host_token.h"
#include "host_session.h"
#include "support/host_environment.h"
#include "vorn/error.h"
#include "vorn/qt/QTextCharFormat.h"
#include "vorn/qt/QTextCursor.h"
#include "vorn/qt/QTextDocument.h"
#include "vorn/qt/QTextFrame.h"
#include "vorn/qt/QTextFrameFormat.h"
#include "vorn/qt/QTextTable.h"
#include "vorn/qt/QTextTableCell.h"
#include "vorn/qt/QTextTableFormat.h"

namespace vorn::test {
namespace {

class TextTablesTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    setHostToken(testHostToken());
    document = vorn::QTextDocument::create(nullptr);
    auto format = vorn::QTextTableFormat::create();
    format.setBorder(2.5);
    format.setPadding(4);
    format.setCellSpacing(1);
    table = vorn::QTextCursor::create(&document).insertTable(3, 2, format);
    ASSERT_FALSE(table.isNullObject());
  }

  /// The text of a cell, selected from its first to its last position.
  std::string cellText(int row, int column) const {
    const vorn::QTextTableCell cell = table.cellAt(row, column);
    auto cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastPosition(), vorn::QTextCursor::KeepAnchor);
    return cursor.selectedText();
  }

  /// Runs `call`, which the host must refuse: exactly one line from it that
  /// holds `reason`.
  void expectRefused(const std::function<void()>& call, const std::string& reason) {
    SCOPED_TRACE(reason);
    const auto before = host->settledErrorLineCount();
    call();
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    const auto lines = host->settledErrorLinesFrom(before, std::chrono::milliseconds(120));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
  }

  vorn::QTextDocument document{ObjectProxy()};
  vorn::QTextTable table{ObjectProxy()};
};

TEST_F(TextTablesTest, AProgramBuildsATableWritesItsCellsAndMergesThem) {
  EXPECT_EQ(table.rows(), 3);
  EXPECT_EQ(table.columns(), 2);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      table.cellAt(row, column).firstCursorPosition().insertText(
          "r" + std::to_string(row) + "c" + std::to_string(column));
    }
  }
  EXPECT_EQ(cellText(0, 0), "r0c0");
  EXPECT_EQ(cellText(1, 1), "r1c1");
  EXPECT_EQ(cellText(2, 0), "r2c0");

  // The frame format is the table's: border and padding as the program set them.
  const vorn::QTextFrameFormat frame = table.frameFormat();
  EXPECT_DOUBLE_EQ(frame.border(), 2.5);
  EXPECT_DOUBLE_EQ(frame.padding(), 4);
  EXPECT_DOUBLE_EQ(table.format().cellSpacing(), 1);
  frame.setBorder(1);
  table.setFrameFormat(frame);
  EXPECT_DOUBLE_EQ(table.frameFormat().border(), 1);
  // A frame format that is no table format would leave the table without
  // its columns.
  expectRefused([&] { table.setFrameFormat(vorn::QTextFrameFormat::create()); }, "a table format");
  EXPECT_EQ(table.columns(), 2);

  // A cell the program holds follows its text: a row inserted above moves it.
  const vorn::QTextTableCell held = table.cellAt(2, 0);
  table.insertRows(0, 1);
  EXPECT_EQ(table.rows(), 4);
  EXPECT_EQ(held.row(), 3);
  EXPECT_EQ(cellText(3, 0), "r2c0");

  // The first row of text (now the second) merged into one cell.
  table.mergeCells(1, 0, 1, 2);
  const vorn::QTextTableCell merged = table.cellAt(1, 1);
  EXPECT_EQ(merged.column(), 0) << "(1, 1) is now part of the cell at (1, 0)";
  EXPECT_EQ(merged.columnSpan(), 2);
  EXPECT_EQ(cellText(1, 0).rfind("r0c0", 0), 0u) << cellText(1, 0);
  EXPECT_EQ(table.cellAt(2, 1).columnSpan(), 1);

  // Qt changes the rows and columns around merged cells unsoundly: only
  // once they are split again.
  expectRefused([&] { table.appendColumns(1); }, "only while none of its cells is merged");
  expectRefused([&] { table.removeRows(2, 1); }, "only while none of its cells is merged");
  expectRefused([&] { table.resize(4, 3); }, "resized only while none of its cells is merged");
  table.splitCell(1, 0, 1, 1);
  table.appendColumns(1);
  EXPECT_EQ(table.columns(), 3);
}

TEST_F(TextTablesTest, IndicesOutsideTheTableAndSizesPastTheCapAreRefused) {
  const auto header = vorn::QTextTableFormat::create();
  header.setColumns(2);
  header.setHeaderRowCount(-1);
  struct Case {
    std::function<void()> call;
    std::string reason;
  };
  const Case cases[] = {
      {[&] { EXPECT_TRUE(table.cellAt(3, 0).isNullObject()); }, "row: 3 is out of range 0..2"},
      {[&] { EXPECT_TRUE(table.cellAt(0, -1).isNullObject()); }, "col: -1 is out of range 0..1"},
      {[&] { table.mergeCells(2, 0, 2, 1); }, "numRows: 2 is out of range 0..1"},
      {[&] { table.mergeCells(0, 2, 1, 1); }, "col: 2 is out of range 0..1"},
      {[&] { table.splitCell(-1, 0, 1, 1); }, "row: -1 is out of range 0..2"},
      {[&] { table.splitCell(0, 0, 0, 1); }, "at least one row and one column"},
      {[&] { table.splitCell(0, 0, 1, -3); }, "at least one row and one column"},
      {[&] { EXPECT_TRUE(vorn::QTextCursor::create(&document).insertTable(-5, 2).isNullObject()); },
       "no negative number of rows or columns"},
      {[&] { table.removeRows(3, 1); }, "pos: 3 is out of range 0..2"},
      {[&] { table.removeRows(1, 5); }, "num: 5 is out of range 0..2"},
      {[&] { table.removeColumns(0, 3); }, "num: 3 is out of range 0..2"},
      {[&] { table.insertRows(4, 1); }, "pos: 4 is out of range 0..3"},
      // Sizes: a table holds at most 10,000 cells, however it grows.
      {[&] { table.insertRows(0, 5000); }, "num: 5000"},
      {[&] { table.appendColumns(4000); }, "count: 4000"},
      {[&] { table.resize(20000, 1); }, "rows: 20000"},
      {[&] { table.resize(2, 0); }, "at least one row and one column"},
      {[&] { EXPECT_TRUE(vorn::QTextCursor::create(&document).insertTable(200, 100).isNullObject()); }, "rows: 200"},
      // Qt lays a table with a negative count of header rows out from a
      // cell before its first.
      {[&] { EXPECT_TRUE(vorn::QTextCursor::create(&document).insertTable(2, 2, header).isNullObject()); },
       "format's header row count: -1 is out of range 0..10000"},
      {[&] { table.setFormat(header); }, "format's header row count: -1"},
      {[&] { table.setFrameFormat(header.toFrameFormat()); }, "format's header row count: -1"},
  };
  for (const Case& c : cases) expectRefused(c.call, c.reason);

  EXPECT_EQ(table.rows(), 3);
  EXPECT_EQ(table.columns(), 2);
  // Within the cap, the table grows.
  table.appendRows(2);
  table.resize(5, 4);
  EXPECT_EQ(table.rows(), 5);
  EXPECT_EQ(table.columns(), 4);
}

TEST_F(TextTablesTest, CellSpansAppliedOverATableAreCapped) {
  // A character format applied over the table reaches its cells' markers,
  // and Qt grows the table to every row a cell's span reaches.
  const auto all = vorn::QTextCursor::create(&document);
  all.select(vorn::QTextCursor::Document);
  const auto spanning = vorn::QTextCharFormat::create();
  spanning.setTableCellRowSpan(100000000);
  expectRefused([&] { all.mergeCharFormat(spanning); }, "format's row span: 100000000 is above the limit of 100");
  expectRefused([&] { all.setBlockCharFormat(spanning); }, "format's row span: 100000000");
  EXPECT_EQ(table.rows(), 3);
  spanning.setTableCellRowSpan(2);
  all.mergeCharFormat(spanning);  // a span within the limit is Qt's to apply
  EXPECT_EQ(table.cellAt(0, 0).rowSpan(), 2);
  EXPECT_EQ(table.columns(), 2);
}

TEST_F(TextTablesTest, FormatsOfAnotherTypeUnderATableOrFrameNameAreRefused) {
  // toTableFormat and toFrameFormat keep the type of the format they
  // convert: Qt would make no table or frame for such a format, and read
  // the one it did not make.
  const auto plain = vorn::QTextCharFormat::create();
  const auto cursor = vorn::QTextCursor::create(&document);
  expectRefused([&] { EXPECT_TRUE(cursor.insertTable(2, 2, plain.toTableFormat()).isNullObject()); },
                "its format must be a table format");
  expectRefused([&] { EXPECT_TRUE(cursor.insertFrame(plain.toFrameFormat()).isNullObject()); },
                "the format must be a frame format");
  expectRefused([&] { EXPECT_TRUE(cursor.insertFrame(table.frameFormat()).isNullObject()); },
                "a table is inserted with insertTable");
  // The right formats are served.
  const vorn::QTextFrame frame = cursor.insertFrame(vorn::QTextFrameFormat::create());
  ASSERT_FALSE(frame.isNullObject());
  frame.setFrameFormat(vorn::QTextFrameFormat::create());
  expectRefused([&] { frame.setFrameFormat(table.frameFormat()); }, "another frame's no table format");
  EXPECT_FALSE(cursor.insertTable(1, 1, vorn::QTextTableFormat::create()).isNullObject());
  expectNoSanitizerReports(*host);
}

TEST_F(TextTablesTest, ATableOrCellWhoseDocumentIsGoneIsRefused) {
  const vorn::QTextTableCell cell = table.cellAt(1, 1);
  EXPECT_TRUE(cell.isValid());
  document.deleteLater();
  expectRefused([&] { EXPECT_THROW(table.rows(), OperationAbandoned); }, "no longer exists");
  expectRefused([&] { EXPECT_TRUE(table.cellAt(0, 0).isNullObject()); }, "no longer exists");
  EXPECT_FALSE(cell.isValid());
  expectRefused([&] { EXPECT_THROW(cell.row(), OperationAbandoned); }, "is not valid");
  expectRefused([&] { EXPECT_TRUE(cell.firstCursorPosition().isNullObject()); }, "is not valid");
}

TEST_F(TextTablesTest, ATableWhoseTextWasRemovedIsRefused) {
  const vorn::QTextTableCell cell = table.cellAt(0, 0);
  table.removeRows(0, 3);  // the whole table: Qt removes its text and deletes it
  EXPECT_FALSE(cell.isValid());
  expectRefused([&] { table.insertRows(0, 1); }, "no longer exists");
  expectRefused([&] { EXPECT_TRUE(table.cellAt(0, 0).isNullObject()); }, "no longer exists");
  expectRefused([&] { table.mergeCells(0, 0, 1, 1); }, "no longer exists");
  expectRefused([&] { EXPECT_THROW(cell.column(), OperationAbandoned); }, "is not valid");
  // The document serves on.
  vorn::QTextCursor::create(&document).insertText("after");
  EXPECT_NE(document.toPlainText().find("after"), std::string::npos);
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
