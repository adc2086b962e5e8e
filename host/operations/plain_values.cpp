/*
 * Turns JSON arrays into Qt geometry values and back, and key sequences into portable text and
 * back. Reading goes through one of two array helpers, for int or for double, which check the
 * shape first and then convert number by number. Rectangles need more care than the rest, because
 * QRect keeps its far corner, not its size. Their edges and sizes are therefore worked out in 64
 * bits in both directions.
 */
#include "host/operations/plain_values.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "host/operations/call_arguments.h"
#include "host/operations/generated_call.h"
#include "host/routing/call_message.h"

namespace vorn::uihost {

using json = nlohmann::json;

namespace {

// The count must match exactly: a QSize given three numbers is refused, not cut short. Only the
// shape is tested here; each element's type is checked as it is converted.
void expectNumbers(const json& value, std::size_t count, std::string_view what) {
  if (!value.is_array() || value.size() != count) {
    throw CallRefused(std::string(what) + ": expected an array of " + std::to_string(count) + " numbers");
  }
}

template <std::size_t N>
std::array<int, N> integers(const json& value, std::string_view what) {
  expectNumbers(value, N, what);
  std::array<int, N> numbers{};
  // The cast loses nothing as long as integerArg has refused whatever lies outside int.
  for (std::size_t i = 0; i < N; ++i) numbers[i] = static_cast<int>(integerArg(value[i], what));
  return numbers;
}

template <std::size_t N>
std::array<double, N> reals(const json& value, std::string_view what) {
  expectNumbers(value, N, what);
  std::array<double, N> numbers{};
  for (std::size_t i = 0; i < N; ++i) numbers[i] = numberArg(value[i], what);
  return numbers;
}

/// The far edge of a side starting at `start` with `length`, as Qt keeps it
/// (start + length - 1), when it fits in int.
int farEdge(int start, int length, std::string_view what) {
  // Widened before adding, so the sum cannot overflow. A start of 2147483647 with length 1 has its
  // edge at 2147483647 and passes; length 2 would reach 2147483648 and is refused. Length 0 puts
  // the edge one before the start.
  const std::int64_t edge = static_cast<std::int64_t>(start) + length - 1;
  if (edge < INT_MIN || edge > INT_MAX) throw CallRefused(std::string(what) + ": the rectangle reaches beyond int");
  return static_cast<int>(edge);
}

}  // namespace

// Calls farEdge only for its exception; the edges themselves are dropped.
void checkRectangleFits(int x, int y, int width, int height, std::string_view what) {
  farEdge(x, width, what);
  farEdge(y, height, what);
}

template <>
QSize readPlain<QSize>(const json& value, std::string_view what) {
  const auto n = integers<2>(value, what);
  return QSize(n[0], n[1]);
}
template <>
QSizeF readPlain<QSizeF>(const json& value, std::string_view what) {
  const auto n = reals<2>(value, what);
  return QSizeF(n[0], n[1]);
}
template <>
QPoint readPlain<QPoint>(const json& value, std::string_view what) {
  const auto n = integers<2>(value, what);
  return QPoint(n[0], n[1]);
}
template <>
QPointF readPlain<QPointF>(const json& value, std::string_view what) {
  const auto n = reals<2>(value, what);
  return QPointF(n[0], n[1]);
}
template <>
QRect readPlain<QRect>(const json& value, std::string_view what) {
  const auto n = integers<4>(value, what);
  // Built from two corners, so that Qt does not add in int. [10, 20, 100, 50] becomes the corners
  // (10, 20) and (109, 69).
  return QRect(QPoint(n[0], n[1]), QPoint(farEdge(n[0], n[2], what), farEdge(n[1], n[3], what)));
}
template <>
QRectF readPlain<QRectF>(const json& value, std::string_view what) {
  const auto n = reals<4>(value, what);
  return QRectF(n[0], n[1], n[2], n[3]);
}
template <>
QMargins readPlain<QMargins>(const json& value, std::string_view what) {
  const auto n = integers<4>(value, what);
  return QMargins(n[0], n[1], n[2], n[3]);
}
template <>
QMarginsF readPlain<QMarginsF>(const json& value, std::string_view what) {
  const auto n = reals<4>(value, what);
  return QMarginsF(n[0], n[1], n[2], n[3]);
}
template <>
QLine readPlain<QLine>(const json& value, std::string_view what) {
  const auto n = integers<4>(value, what);
  return QLine(n[0], n[1], n[2], n[3]);
}
template <>
QLineF readPlain<QLineF>(const json& value, std::string_view what) {
  const auto n = reals<4>(value, what);
  return QLineF(n[0], n[1], n[2], n[3]);
}

// Braces around numbers make a JSON array; nlohmann makes an object only when every element is a
// pair led by a string.
json answerPlain(const QSize& size) { return {size.width(), size.height()}; }
json answerPlain(const QSizeF& size) { return {size.width(), size.height()}; }
json answerPlain(const QPoint& point) { return {point.x(), point.y()}; }
json answerPlain(const QPointF& point) { return {point.x(), point.y()}; }
json answerPlain(const QRect& rect) {
  // With left at -2000000000 and right at 2000000000 the width is 4000000001, which int could not
  // hold.
  const std::int64_t width = static_cast<std::int64_t>(rect.right()) - rect.left() + 1;
  const std::int64_t height = static_cast<std::int64_t>(rect.bottom()) - rect.top() + 1;
  return {rect.x(), rect.y(), width, height};
}
json answerPlain(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
json answerPlain(const QMargins& margins) {
  return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}
json answerPlain(const QMarginsF& margins) {
  return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}
json answerPlain(const QLine& line) { return {line.x1(), line.y1(), line.x2(), line.y2()}; }
json answerPlain(const QLineF& line) { return {line.x1(), line.y1(), line.x2(), line.y2()}; }

// Anything but a string must be a handle to a stored key sequence. The result is a copy,
// independent of that stored value.
QKeySequence readKeySequence(const json& value, const ObjectTable& table, std::string_view what) {
  if (value.is_string()) return QKeySequence(textArg(value, what), QKeySequence::PortableText);
  return *static_cast<const QKeySequence*>(readValueOf(value, table, "gui.QKeySequence", what).self());
}

json answerKeySequence(const QKeySequence& keys) { return keys.toString(QKeySequence::PortableText).toStdString(); }

}  // namespace vorn::uihost
