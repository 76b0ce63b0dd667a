/*
 * Decides which picture format a file has, first from its leading bytes and, only when these match
 * no known signature, from the extension of its name. Nothing is decoded here, so a recognised
 * format doesn't mean that the rest of the file is intact.
 */
#include "runtime/images/picture_format.h"

#include <QFileInfo>
#include <algorithm>

namespace zorb::images {

namespace {

// The size is checked first, so contents shorter than the prefix are never read past their end.
bool startsWith(const QByteArray& contents, const char* prefix, qsizetype length) {
  return contents.size() >= length && std::equal(prefix, prefix + length, contents.constData());
}

// ZSoft files have no magic string; the manufacturer byte, a known version
// and run-length encoding together are specific enough.
bool looksLikePcx(const QByteArray& contents) {
  if (contents.size() < 3) return false;
  const auto version = static_cast<unsigned char>(contents[1]);
  const bool knownVersion = version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
  return contents[0] == 0x0A && knownVersion && contents[2] == 1;
}

}  // namespace

// The four signatures differ in their first byte, so at most one can match and the order of the
// tests doesn't matter.
PictureFormat pictureFormatFromSignature(const QByteArray& contents) {
  if (startsWith(contents, "GIF87a", 6) || startsWith(contents, "GIF89a", 6)) return PictureFormat::Gif;
  if (startsWith(contents, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
  if (startsWith(contents, "BM", 2)) return PictureFormat::Bmp;
  if (looksLikePcx(contents)) return PictureFormat::Pcx;
  return PictureFormat::Unknown;
}

PictureFormat pictureFormatFromExtension(const QString& path) {
  // Only the part after the last dot counts, in any case: "a.b.JPG" gives "jpg". A name without a
  // dot gives an empty suffix and ends as Unknown.
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == u"gif") return PictureFormat::Gif;
  if (extension == u"bmp" || extension == u"dib") return PictureFormat::Bmp;
  if (extension == u"jpg" || extension == u"jpeg" || extension == u"jpe" || extension == u"jfif")
    return PictureFormat::Jpeg;
  if (extension == u"pcx") return PictureFormat::Pcx;
  return PictureFormat::Unknown;
}

PictureFormat choosePictureFormat(const QByteArray& contents, const QString& path) {
  const PictureFormat bySignature = pictureFormatFromSignature(contents);
  // JPEG data in a file named "photo.bmp" is therefore read as JPEG.
  return bySignature != PictureFormat::Unknown ? bySignature : pictureFormatFromExtension(path);
}

}  // namespace zorb::images
