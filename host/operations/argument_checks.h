// Checks that the generated dispatch makes before it hands an argument to Qt
// where Qt itself does not check it: integers that index into the receiver
// or size an allocation (the rules are tools/qt_api/policy.py's
// CHECKED_INTEGERS), and values that point into another object (a model
// index, a text block, a text cursor), which must still be valid and point
// into the receiver's own model or document. Each throws CallRefused with a
// message naming the argument; the checks that pass cost a comparison or
// two. GUI thread only.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>
#include <string_view>

namespace vorn::uihost {

// Caps on what one call may make the host allocate.
/// Points of a polygon, elements of a painter path.
inline constexpr int kMaxElements = 1 << 20;
/// Entries of an image's color table (an 8-bit index reaches 256).
inline constexpr int kMaxColorTable = 256;
/// Rows or columns of a grid or form layout.
inline constexpr int kMaxLayoutLines = 10000;
/// Rows or columns of a graphics grid layout, which keeps a cell per row
/// and column.
inline constexpr int kMaxGraphicsGridLines = 1000;
/// Levels of a graphics scene's index tree, whose nodes double per level
/// (65,536 leaves).
inline constexpr int kMaxBspTreeDepth = 16;
/// Cells of a table widget (rows times columns).
inline constexpr int kMaxCells = 1 << 20;
/// Columns of a tree widget and its items.
inline constexpr int kMaxColumns = 10000;
/// Cells of a table inserted into a text document.
inline constexpr int kMaxTextTableCells = 10000;
/// Steps of a cursor that Qt takes one by one.
inline constexpr int kMaxSteps = 1 << 20;
/// Digits after the decimal point of a formatted number.
inline constexpr int kMaxPrecision = 1000;
/// The largest int, the bound of a first row and a count that Qt sums in int.
inline constexpr long long kMaxInt = std::numeric_limits<int>::max();

[[noreturn]] void refuseIndex(long long value, long long size, std::string_view what);
[[noreturn]] void refuseCount(long long value, long long bound, std::string_view what);
[[noreturn]] void refuseAbove(long long value, long long bound, std::string_view what);
[[noreturn]] void refuseOutside(long long value, long long bound, std::string_view what);
[[noreturn]] void refuseInvalidReceiver(std::string_view wireClass);
[[noreturn]] void refuseInvalidValue(std::string_view what);
[[noreturn]] void refuseForeignValue(std::string_view what, std::string_view owner);

/// 0 <= value < size.
inline void checkIndex(long long value, long long size, std::string_view what) {
  if (value < 0 || value >= size) [[unlikely]] refuseIndex(value, size, what);
}
/// 0 <= value <= bound.
inline void checkCount(long long value, long long bound, std::string_view what) {
  if (value < 0 || value > bound) [[unlikely]] refuseCount(value, bound, what);
}
/// value <= bound.
inline void checkAtMost(long long value, long long bound, std::string_view what) {
  if (value > bound) [[unlikely]] refuseAbove(value, bound, what);
}

/// -bound <= value <= bound.
inline void checkWithin(long long value, long long bound, std::string_view what) {
  if (value < -bound || value > bound) [[unlikely]] refuseOutside(value, bound, what);
}

/// A model index of the receiver's model `owner`, or an invalid one (the
/// root, as Qt reads it).
inline void checkOwner(const QModelIndex& index, const QAbstractItemModel* owner, std::string_view what) {
  if (index.isValid() && index.model() != owner) [[unlikely]] refuseForeignValue(what, "model");
}
/// A valid block: Qt reaches an invalid block's document unchecked.
inline void checkValid(const QTextBlock& block, std::string_view what) {
  if (!block.isValid()) [[unlikely]] refuseInvalidValue(what);
}
/// A valid block of the document `owner`.
inline void checkOwner(const QTextBlock& block, const QTextDocument* owner, std::string_view what) {
  if (!block.isValid()) [[unlikely]] refuseInvalidValue(what);
  if (block.document() != owner) [[unlikely]] refuseForeignValue(what, "document");
}
/// A cursor on the document `owner`, or a null one.
inline void checkOwner(const QTextCursor& cursor, const QTextDocument* owner, std::string_view what) {
  if (!cursor.isNull() && cursor.document() != owner) [[unlikely]] refuseForeignValue(what, "document");
}

}  // namespace vorn::uihost
