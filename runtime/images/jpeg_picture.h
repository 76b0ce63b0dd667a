// JPEG pictures, decoded by libjpeg. On a palette display (8 bits per pixel
// or fewer) libjpeg's own two-pass colour quantiser reduces the picture to
// 256 colours and the result is an indexed image with that colour map.
#pragma once

#include <QByteArray>
#include <QImage>

namespace zorb::images {

// `displayDepth` is the screen's bits per pixel (QScreen::depth()). Returns
// an empty image when the data are damaged: libjpeg's warnings of missing or
// corrupt data count as damage, so a truncated file is not shown half grey.
QImage decodeJpegPicture(const QByteArray& contents, int displayDepth);

}  // namespace zorb::images
