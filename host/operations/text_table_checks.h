// Checks of a text document's tables and frames before Qt sees a call on
// them. A table is a frame whose cells are characters of its document's
// text; Qt reads its cell grid by the column count of its format and walks
// its cells' fragments without checking that they are still in the text.
// GUI thread only.
#pragma once

#include <QTextFormat>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextTable>
#include <string_view>

namespace vorn::uihost {

/// True when `format` may be the frame's format: any frame format for a
/// frame, and for a table only a table format with its number of columns.
bool fitsFrame(const QTextFrame* frame, const QTextFrameFormat& format);

/// True when a cell of the table spans more than one row or column. Qt's
/// insertion and removal of rows and columns around merged cells leaves
/// rows without the cells its layout then reads.
bool hasMergedCells(const QTextTable* table);

/// How many rows, or columns, the table may still grow by before it holds
/// kMaxTextTableCells cells (never below 0).
int textTableRowsLeft(const QTextTable* table);
int textTableColumnsLeft(const QTextTable* table);

/// Refuses a table format whose header row count lies outside
/// 0..kMaxTextTableCells: Qt's layout of a table with a negative one reads
/// a cell before the table's first.
void checkTableHeader(const QTextFormat& format, std::string_view what);

/// Rows or columns one cell of a text table may span.
inline constexpr int kMaxTextTableSpan = 100;

/// Refuses a character format, given to a member that may apply it to a
/// table's cell markers (a cursor's selection over a table, its block),
/// whose cell spans exceed kMaxTextTableSpan: Qt grows the table's grid to
/// every row a span reaches, without a bound.
void checkCellSpans(const QTextFormat& format, std::string_view what);

}  // namespace vorn::uihost
