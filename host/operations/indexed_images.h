// Transforms of the images whose pixels index a colour table (Mono, MonoLSB,
// Indexed8, and the one-bit pixmaps held as such images). Qt transforms them
// through a painter (a rotation, a shear, a smooth transformation that is no
// plain scaling), which reads each pixel's colour through the table:
// - when the image's device pixel ratio is not 1, Qt first copies its
//   pixels into an image of ratio 1 made without the table, and then reads
//   the table it did not copy;
// - an image without colours (a new Indexed8 image, or one whose table the
//   program emptied) is read the same way.
// The host transforms such an image at ratio 1, as Qt means to, and gives
// the result the image's ratio, as Qt does; an image without colours is
// transformed with the colours that Qt's own conversions to 32 bits a pixel
// read its indices as. Every other image goes to Qt as it is. GUI thread
// only.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QTransform>

namespace vorn::uihost {

/// QImage::transformed, sound for images that index a colour table.
QImage transformedImage(const QImage& image, const QTransform& matrix, Qt::TransformationMode mode);
/// QPixmap::transformed, sound for one-bit pixmaps (bitmaps among them):
/// Qt transforms a pixmap as the image it holds.
QPixmap transformedPixmap(const QPixmap& pixmap, const QTransform& matrix, Qt::TransformationMode mode);

}  // namespace vorn::uihost
