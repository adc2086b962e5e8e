// The small geometry values that travel as plain JSON arrays of their
// numbers, both ways, and have no handle: QSize and QSizeF as [width,
// height], QPoint and QPointF as [x, y], QRect and QRectF as [x, y, width,
// height], QMargins and QMarginsF as [left, top, right, bottom], QLine and
// QLineF as [x1, y1, x2, y2]. The integer forms take whole numbers within
// int, the F forms any number. And QKeySequence, which answers as its
// portable text and is given as a text or as a value object's handle.
// GUI thread only (handles are looked up in the object table).
#pragma once

#include <QKeySequence>
#include <QLine>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host/routing/object_table.h"

namespace vorn::uihost {

/// The value an array argument stands for; throws CallRefused naming `what`
/// for anything but an array of the value's count of numbers, and for a
/// rectangle whose far edge lies beyond int.
template <class T>
T readPlain(const nlohmann::json& value, std::string_view what);

template <> QSize readPlain<QSize>(const nlohmann::json& value, std::string_view what);
template <> QSizeF readPlain<QSizeF>(const nlohmann::json& value, std::string_view what);
template <> QPoint readPlain<QPoint>(const nlohmann::json& value, std::string_view what);
template <> QPointF readPlain<QPointF>(const nlohmann::json& value, std::string_view what);
template <> QRect readPlain<QRect>(const nlohmann::json& value, std::string_view what);
template <> QRectF readPlain<QRectF>(const nlohmann::json& value, std::string_view what);
template <> QMargins readPlain<QMargins>(const nlohmann::json& value, std::string_view what);
template <> QMarginsF readPlain<QMarginsF>(const nlohmann::json& value, std::string_view what);
template <> QLine readPlain<QLine>(const nlohmann::json& value, std::string_view what);
template <> QLineF readPlain<QLineF>(const nlohmann::json& value, std::string_view what);

/// Refuses, naming `what`, a rectangle given as its corner and size whose
/// far edge (x + width - 1, y + height - 1, as QRect keeps it) lies beyond
/// int: the same rule as a QRect argument's, for members that take the four
/// numbers one by one and make the QRect themselves.
void checkRectangleFits(int x, int y, int width, int height, std::string_view what);

/// The array a value is answered as.
nlohmann::json answerPlain(const QSize& size);
nlohmann::json answerPlain(const QSizeF& size);
nlohmann::json answerPlain(const QPoint& point);
nlohmann::json answerPlain(const QPointF& point);
/// A rectangle's width and height are counted in 64 bits: Qt's own int sum
/// overflows for rectangles that span more than int.
nlohmann::json answerPlain(const QRect& rect);
nlohmann::json answerPlain(const QRectF& rect);
nlohmann::json answerPlain(const QMargins& margins);
nlohmann::json answerPlain(const QMarginsF& margins);
nlohmann::json answerPlain(const QLine& line);
nlohmann::json answerPlain(const QLineF& line);

/// A key sequence from its portable text ("Ctrl+O") or from the handle of a
/// "gui.QKeySequence" value object.
QKeySequence readKeySequence(const nlohmann::json& value, const ObjectTable& table, std::string_view what);
/// Its portable text.
nlohmann::json answerKeySequence(const QKeySequence& keys);

}  // namespace vorn::uihost
