// Value objects that point into something else: a model index into its
// model, a text block into its document. Kept as they are, they would
// dangle once their model or document goes, and the next call on them would
// read freed memory. The table keeps them in a form Qt keeps up to date (a
// persistent index, a cursor on the block), and each use sees the current
// value: an invalid index or block once what they point into is gone. Qt
// answers the members of an invalid one safely, all but the few that the
// generated dispatch checks first (tools/qt_api/policy.py,
// NEEDS_VALID_RECEIVER); the dispatch also checks that such a value given
// to a model, view or editor points into that one's own model or document.
// GUI thread only.
#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QTextBlock>
#include <QPointer>
#include <QTextCursor>
#include <QTextTable>

#include "host/routing/host_value.h"

namespace vorn::uihost {

template <>
class HostValueOf<QModelIndex> final : public HostValue {
 public:
  explicit HostValueOf(const QModelIndex& index) : kept_(index) {}
  void* self() override {
    current_ = kept_;
    return &current_;
  }

 private:
  QPersistentModelIndex kept_;
  QModelIndex current_;
};

template <>
class HostValueOf<QTextBlock> final : public HostValue {
 public:
  explicit HostValueOf(const QTextBlock& block) : kept_(block.isValid() ? QTextCursor(block) : QTextCursor()) {}
  void* self() override {
    current_ = kept_.isNull() ? QTextBlock() : kept_.block();
    return &current_;
  }

 private:
  QTextCursor kept_;
  QTextBlock current_;
};

// A cell is a plain pointer to its table and the index of a fragment of the
// document's text, both left dangling when the table or the cell's text
// goes. Kept as its table and a cursor in the cell, which Qt moves with
// the text, it is looked up again at each use: an invalid cell once the
// table is gone or the cursor is no longer in one of its cells.
template <>
class HostValueOf<QTextTableCell> final : public HostValue {
 public:
  explicit HostValueOf(const QTextTableCell& cell)
      : table_(cellTable(cell)), kept_(table_ ? cell.firstCursorPosition() : QTextCursor()) {}
  void* self() override {
    current_ = QTextTableCell();
    if (table_ && !kept_.isNull()) current_ = table_->cellAt(kept_);
    return &current_;
  }

 private:
  // The cell's table, which a cell does not tell: the innermost table at
  // the cell's start, or one around it when a nested table starts there.
  static QTextTable* cellTable(const QTextTableCell& cell) {
    if (!cell.isValid()) return nullptr;
    for (QTextFrame* frame = cell.firstCursorPosition().currentFrame(); frame; frame = frame->parentFrame()) {
      auto* table = qobject_cast<QTextTable*>(frame);
      if (table && table->cellAt(cell.row(), cell.column()) == cell) return table;
    }
    return nullptr;
  }
  QPointer<QTextTable> table_;
  QTextCursor kept_;
  QTextTableCell current_;
};

}  // namespace vorn::uihost
