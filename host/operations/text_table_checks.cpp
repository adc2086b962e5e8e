/*
 * Answers whether a change to a text table or frame keeps within what Qt and the host's cell limit
 * can take. The check functions refuse a bad format themselves, while the others only report and
 * leave the decision to their caller.
 */
#include "host/operations/text_table_checks.h"

#include <algorithm>
#include <string>

#include "host/operations/argument_checks.h"

namespace vorn::uihost {

bool fitsFrame(const QTextFrame* frame, const QTextFrameFormat& format) {
  const auto* table = qobject_cast<const QTextTable*>(frame);
  if (table == nullptr) return !format.isTableFormat();
  return format.isTableFormat() && format.toTableFormat().columns() == table->columns();
}

void checkTableHeader(const QTextFormat& format, std::string_view what) {
  // intProperty gives 0 for a property that is not set, so formats without a header row count
  // pass.
  const int rows = format.intProperty(QTextFormat::TableHeaderRowCount);
  if (rows < 0 || rows > kMaxTextTableCells) [[unlikely]]
    refuseCount(rows, kMaxTextTableCells, std::string(what) + "'s header row count");
}

void checkCellSpans(const QTextFormat& format, std::string_view what) {
  for (const int property : {QTextFormat::TableCellRowSpan, QTextFormat::TableCellColumnSpan}) {
    const int span = format.intProperty(property);
    if (span > kMaxTextTableSpan) [[unlikely]] {
      refuseAbove(span, kMaxTextTableSpan,
                  std::string(what) + (property == QTextFormat::TableCellRowSpan ? "'s row span" : "'s column span"));
    }
  }
}

bool hasMergedCells(const QTextTable* table) {
  for (int row = 0; row < table->rows(); ++row) {
    for (int column = 0; column < table->columns(); ++column) {
      const QTextTableCell cell = table->cellAt(row, column);
      if (cell.rowSpan() > 1 || cell.columnSpan() > 1) return true;
    }
  }
  return false;
}

int textTableRowsLeft(const QTextTable* table) {
  // Were the limit 1000 cells, a table of 30 columns and 20 rows could take 1000 / 30 = 33 rows in
  // all, so 13 more. The inner max prevents a division by zero, the outer one a negative answer.
  return std::max(0, kMaxTextTableCells / std::max(1, table->columns()) - table->rows());
}

int textTableColumnsLeft(const QTextTable* table) {
  return std::max(0, kMaxTextTableCells / std::max(1, table->rows()) - table->columns());
}

}  // namespace vorn::uihost
