#include "runtime/images/qt_picture.h"

#include <QBuffer>
#include <QImageReader>

#include "runtime/images/picture_limits.h"

namespace zorb::images {

QImage decodeWithQtReader(const QByteArray& contents, const char* format) {
  QBuffer buffer;
  buffer.setData(contents);
  if (!buffer.open(QIODevice::ReadOnly)) return {};

  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  // Ask for the size first so that a header claiming huge dimensions is
  // refused before any pixel memory is allocated.
  if (!isAcceptablePictureSize(reader.size())) return {};

  // The GIF reader reports the first frame's size but may return a picture
  // of the logical screen's size, so the result is checked as well.
  QImage image;
  if (!reader.read(&image) || !isAcceptablePictureSize(image.size())) return {};
  return image;
}

}  // namespace zorb::images
