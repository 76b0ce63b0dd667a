#include "runtime/images/picture_reader.h"

#include <QFile>
#include <QFileInfo>

#include "runtime/images/jpeg_picture.h"
#include "runtime/images/pcx_picture.h"
#include "runtime/images/picture_format.h"
#include "runtime/images/picture_limits.h"
#include "runtime/images/picture_structure.h"
#include "runtime/images/qt_picture.h"

namespace zorb::images {

namespace {

// Only regular files are read: a device or a pipe could block or never end.
// The read is sized by the file, since a read of a maximum reserves it all.
QByteArray readWholeFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  if (size <= 0 || size > kMaxPictureFileBytes) return {};
  return file.read(size);
}

}  // namespace

QImage readPictureFile(const QString& path, int displayDepth) {
  if (path.isEmpty()) return {};
  const QByteArray contents = readWholeFile(path);
  if (contents.isEmpty()) return {};

  switch (choosePictureFormat(contents, path)) {
    case PictureFormat::Gif:
      return gifStructureIsSound(contents) ? decodeWithQtReader(contents, "gif") : QImage();
    case PictureFormat::Bmp:
      return bmpStructureIsSound(contents) ? decodeWithQtReader(contents, "bmp") : QImage();
    case PictureFormat::Jpeg:
      return decodeJpegPicture(contents, displayDepth);
    case PictureFormat::Pcx:
      return decodePcxPicture(contents);
    case PictureFormat::Unknown:
      return {};
  }
  return {};
}

}  // namespace zorb::images
