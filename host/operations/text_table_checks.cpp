#include "host/operations/text_table_checks.h"

#include <algorithm>

#include "host/operations/argument_checks.h"

namespace vorn::uihost {

bool fitsFrame(const QTextFrame* frame, const QTextFrameFormat& format) {
  const auto* table = qobject_cast<const QTextTable*>(frame);
  if (table == nullptr) return !format.isTableFormat();
  return format.isTableFormat() && format.toTableFormat().columns() == table->columns();
}

int textTableRowsLeft(const QTextTable* table) {
  return std::max(0, kMaxTextTableCells / std::max(1, table->columns()) - table->rows());
}

int textTableColumnsLeft(const QTextTable* table) {
  return std::max(0, kMaxTextTableCells / std::max(1, table->rows()) - table->columns());
}

}  // namespace vorn::uihost
