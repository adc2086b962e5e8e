// Checks on the images that Qt decodes from a program's bytes or files: an
// image's header may declare any size (65535 x 65535 in a few bytes), and
// Qt allocates the whole image before it reads a pixel. Each check reads
// only the header, through the same reader and format detection that the
// decode will use, and refuses an image past the cap, or one whose format
// cannot tell its size before decoding, with CallRefused and one line. A
// text or a file that no format reads is left to Qt, which answers as it
// does for any image it cannot read. GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace vorn::uihost {

/// Pixels of a decoded image (4096 x 4096: 64 MB at 32 bits a pixel, as the
/// sides that the host lets images take).
inline constexpr long long kMaxDecodedPixels = 4096LL * 4096;

/// An image decoded from `data`, its format told by its content.
void checkDecodedImage(const QByteArray& data, std::string_view what);
/// An image decoded from the file `fileName`, its format told by its
/// suffix or content.
void checkDecodedImageFile(const QString& fileName, std::string_view what);

}  // namespace vorn::uihost
