/*
 * Both entry points put a QImageReader over their input, bytes in memory or a named file, and hand
 * it to checkHeader, which returns or throws CallRefused without decoding a pixel.
 */
#include "host/operations/image_bounds.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>
#include <string>

#include "host/routing/call_message.h"

namespace vorn::uihost {

namespace {

void checkHeader(QImageReader& reader, std::string_view what) {
  if (!reader.canRead()) return;  // no format reads it: Qt's decode fails as well
  if (!reader.supportsOption(QImageIOHandler::Size)) [[unlikely]]
    throw CallRefused(std::string(what) + ": a " + reader.format().toStdString() +
                      " image, whose size cannot be told before decoding it");
  const QSize size = reader.size();
  // Widened before multiplying: 65535 x 65535 is 4294836225, more than a 32-bit int holds.
  const long long pixels = static_cast<long long>(size.width()) * size.height();
  // The cap itself passes: 4096 x 4096 is accepted, 4097 x 4096 refused. A size the reader could
  // not read is invalid and goes on to Qt.
  if (size.isValid() && pixels > kMaxDecodedPixels) [[unlikely]]
    throw CallRefused(std::string(what) + ": an image of " + std::to_string(size.width()) + " x " +
                      std::to_string(size.height()) + " pixels (the limit is " +
                      std::to_string(kMaxDecodedPixels) + ")");
}

}  // namespace

void checkDecodedImage(const QByteArray& data, std::string_view what) {
  QByteArray bytes = data;  // shared, not copied: the buffer only reads it
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  checkHeader(reader, what);
}

void checkDecodedImageFile(const QString& fileName, std::string_view what) {
  QImageReader reader(fileName);
  checkHeader(reader, what);
}

}  // namespace vorn::uihost
