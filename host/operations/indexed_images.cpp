#include "host/operations/indexed_images.h"

#include <QRgb>
#include <QVector>

namespace vorn::uihost {

namespace {

/// The colour table that Qt's conversions to 32 bits a pixel read the
/// pixels of `format` through when the image has no colours: black and
/// white for one bit a pixel, opaque black for every index of eight; empty
/// for a format whose pixels are colours themselves.
QVector<QRgb> colourlessTable(QImage::Format format) {
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    case QImage::Format_Indexed8:
      return QVector<QRgb>(256, qRgb(0, 0, 0));
    default:
      return {};
  }
}

}  // namespace

QImage transformedImage(const QImage& image, const QTransform& matrix, Qt::TransformationMode mode) {
  const QVector<QRgb> colourless = colourlessTable(image.format());
  const qreal ratio = image.devicePixelRatio();
  if (colourless.isEmpty() || (ratio == 1 && image.colorCount() > 0)) return image.transformed(matrix, mode);
  QImage source = image;
  source.setDevicePixelRatio(1);
  if (source.colorCount() == 0) source.setColorTable(colourless);
  QImage result = source.transformed(matrix, mode);
  result.setDevicePixelRatio(ratio);
  return result;
}

QPixmap transformedPixmap(const QPixmap& pixmap, const QTransform& matrix, Qt::TransformationMode mode) {
  // A pixmap of more bits holds its pixels as colours.
  if (pixmap.depth() > 8) return pixmap.transformed(matrix, mode);
  // Qt's own way for the others, through their image.
  if (pixmap.isNull() || matrix.type() <= QTransform::TxTranslate) return pixmap;
  return QPixmap::fromImage(transformedImage(pixmap.toImage(), matrix, mode));
}

}  // namespace vorn::uihost
