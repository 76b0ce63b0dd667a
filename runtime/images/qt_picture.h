// GIF and BMP pictures, decoded by Qt's own image readers.
#pragma once

#include <QByteArray>
#include <QImage>

namespace zorb::images {

// `format` is Qt's reader name ("gif", "bmp"). Returns an empty image when
// the contents are damaged or claim dimensions beyond the picture limits.
QImage decodeWithQtReader(const QByteArray& contents, const char* format);

}  // namespace zorb::images
