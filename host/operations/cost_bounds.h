// Checks on what one call would make Qt compute: members whose time or
// memory grows with the sizes of their receiver and arguments (regions made
// of scan lines, polygons clipped as paths, images transformed or masked)
// refuse a call whose cost is past a cap before Qt starts on it. The rules
// that pick the members are tools/qt_api/policy.py's COST_BOUNDS. Each check
// throws CallRefused with one line giving the figure and the cap; the checks
// that pass cost a few arithmetic steps. GUI thread only.
#pragma once

#include <QImage>
#include <QMatrix>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QTransform>
#include <string_view>

namespace vorn::uihost {

/// Pixels a side of an ellipse region: Qt makes a rectangle or two per scan
/// line, and adds each band of them to those made before.
inline constexpr long long kMaxRegionLines = 1 << 14;
/// A polygon region's points times the square of its lines, which Qt's work
/// grows with (2^28 takes about a quarter of a second).
inline constexpr long long kMaxRegionWork = 1LL << 28;
/// Pixels of a bitmap made a region: a rectangle per run of set pixels, as
/// many as half its pixels.
inline constexpr long long kMaxRegionBitmapPixels = 1LL << 23;
/// Rectangles of the regions one set operation reads, and of the result it
/// may make (each 16 bytes).
inline constexpr long long kMaxRegionRects = 1 << 18;
inline constexpr long long kMaxRegionResult = 1LL << 22;
/// Pixels from the origin that a mapped region may reach: Qt rounds its
/// coordinates to int.
inline constexpr long long kMaxMappedRegionReach = 1 << 30;
/// Rectangles of a region mirrored by a transform, which Qt adds one by one.
inline constexpr long long kMaxMirroredRegionRects = 1 << 13;
/// Points of the polygons one set operation clips: Qt clips them as painter
/// paths, at a cost growing faster than their points and the crossings of
/// their edges.
inline constexpr long long kMaxClippedPoints = 1 << 12;
inline constexpr long long kMaxPolygonCrossings = 10000;
/// Pixels of an image or pixmap that one call makes (4096 x 4096, as the
/// sides that the host lets images take).
inline constexpr long long kMaxResultPixels = 4096LL * 4096;
/// Pixels of an image whose heuristic mask Qt floods pixel by pixel.
inline constexpr long long kMaxMaskPixels = 1 << 22;
/// Characters of an item that a dialog's box shows whole: the box, and the
/// dialog with it, grow as wide as the item, and so does their backing store.
inline constexpr long long kMaxShownItemText = 1 << 13;
/// Characters of a text that Qt lays out whole to measure it.
inline constexpr long long kMaxMeasuredText = 1 << 16;
/// Subpaths of a painter path whose fill polygons Qt merges, testing each
/// subpath's polygon against every other (1024 take about a quarter of a
/// second).
inline constexpr long long kMaxFilledSubpaths = 1 << 10;

/// A region of `type` (QRegion::RegionType) over `rect`.
void checkRegionShape(const QRect& rect, int type, std::string_view what);
/// A region of the polygon's points.
void checkRegionPolygon(const QPolygon& polygon, std::string_view what);
/// A region of a bitmap's set pixels.
void checkRegionBitmap(const QSize& size, std::string_view what);
/// A region mapped through a transform.
void checkMappedRegion(const QRegion& region, const QTransform& transform, std::string_view what);
/// A set operation of two regions.
void checkRegionOperands(const QRegion& self, const QRegion& other, std::string_view what);
/// A set operation of two polygons.
void checkClippedPolygons(const QPolygon& self, const QPolygon& other, std::string_view what);
void checkClippedPolygons(const QPolygonF& self, const QPolygonF& other, std::string_view what);
/// An image or pixmap of `width` x `height` made from the receiver.
void checkResultPixels(long long width, long long height, std::string_view what);
/// The image or pixmap that scaling one of `size` to `asked` makes, with
/// Qt::AspectRatioMode `aspectMode`.
void checkScaledSize(const QSize& size, const QSize& asked, int aspectMode, std::string_view what);
/// The image or pixmap that scaling one of `size` to a width (or height) of
/// `side` makes, the other side in proportion.
void checkScaledToSide(const QSize& size, long long side, bool toWidth, std::string_view what);
/// The image or pixmap that transforming one of `size` makes.
void checkTransformedSize(const QSize& size, const QTransform& transform, std::string_view what);
void checkTransformedSize(const QSize& size, const QMatrix& matrix, std::string_view what);
/// A heuristic mask of an image or pixmap of `size`.
void checkMaskSize(const QSize& size, std::string_view what);
/// Items shown whole in a dialog's box.
void checkShownItems(const QStringList& items, std::string_view what);
/// A text measured whole.
void checkMeasuredText(const QString& text, std::string_view what);
/// A painter path made fill polygons.
void checkFilledSubpaths(const QPainterPath& path, std::string_view what);

}  // namespace vorn::uihost
